#pragma once

#include <QIODevice>
#include <QList>
#include <QPixmap>
#include <QString>

namespace tess {

// Loads a picture file and writes it to the stream as JPEG; false (nothing written) when the
// format is not recognised or anything fails.
bool ConvertImageToJpeg(const QString& picturePath, QIODevice& output);
// The same for a picture read from a device (an open file, the bytes of a capture).
bool ConvertImageToJpeg(QIODevice& picture, QIODevice& output);

// Loads the named bitmap of the program's resources (":/bitmaps/<name>.bmp" or ".png"), sizes it
// to width x height with magenta (0xFF00FF) transparent, and appends it to the list. False when
// the bitmap is missing.
bool AddResourceBitmapToImageList(const QString& name, int width, int height,
                                  QList<QPixmap>& imageList);

} // namespace tess
