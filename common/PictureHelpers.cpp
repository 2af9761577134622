/*
 * Converts pictures to JPEG and loads resource bitmaps into an image list. Both ConvertImageToJpeg
 * forms only choose the reader's source and share WriteJpeg. Failures to read, encode or find a
 * picture come back as false.
 */
#include "common/PictureHelpers.h"

#include <QBitmap>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace tess {

namespace {

bool WriteJpeg(QImageReader& reader, QIODevice& output) {
    try {
        const QImage image = reader.read();
        if (image.isNull())
            return false;
        // Encode in memory first so that a failure writes nothing to the stream.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        if (!writer.write(image))
            return false;
        // A short write also counts as failure, though part of the JPEG may then be in the stream.
        return output.write(jpeg) == jpeg.size();
    } catch (...) {
        return false;
    }
}

} // namespace

bool ConvertImageToJpeg(const QString& picturePath, QIODevice& output) {
    QImageReader reader(picturePath);
    return WriteJpeg(reader, output);
}

bool ConvertImageToJpeg(QIODevice& picture, QIODevice& output) {
    QImageReader reader(&picture);
    return WriteJpeg(reader, output);
}

bool AddResourceBitmapToImageList(const QString& name, int width, int height,
                                  QList<QPixmap>& imageList) {
    QString path;
    // With both files present the .bmp wins.
    for (const char* suffix : {".bmp", ".png"}) {
        const QString candidate = QStringLiteral(":/bitmaps/") + name + QLatin1String(suffix);
        if (QFile::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return false;
    // The default fast scaling picks pixels without blending them, so magenta keeps its exact
    // value for the mask below; proportions are not kept.
    QPixmap picture = QPixmap(path).scaled(width, height);
    if (picture.isNull())
        return false;
    // Pixels of exactly this magenta become transparent.
    picture.setMask(picture.createMaskFromColor(QColor(0xFF, 0x00, 0xFF), Qt::MaskInColor));
    imageList.append(picture);
    return true;
}

} // namespace tess
