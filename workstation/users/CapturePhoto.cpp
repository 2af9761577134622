#include "workstation/users/CapturePhoto.h"

#include <QImageWriter>
#include <QSaveFile>

namespace tess {

QImage CapturePhoto::Thumbnail(const QImage& picture, const QRect& source) {
    const QRect inside = source.intersected(picture.rect());
    if (picture.isNull() || inside.isEmpty())
        return QImage();
    return picture.copy(inside)
        .convertToFormat(QImage::Format_RGB32)
        .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool CapturePhoto::WriteJpeg(const QImage& thumbnail, const QString& path) {
    if (thumbnail.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(thumbnail.convertToFormat(QImage::Format_RGB32))) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace tess
