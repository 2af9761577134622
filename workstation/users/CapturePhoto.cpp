#include "workstation/users/CapturePhoto.h"

#include "common/platform/LinkSafeFolder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace tess {

QImage CapturePhoto::Thumbnail(const QImage& picture, const QRect& source) {
    const QRect inside = source.intersected(picture.rect());
    if (picture.isNull() || inside.isEmpty())
        return QImage();
    return picture.copy(inside)
        .convertToFormat(QImage::Format_RGB32)
        .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool CapturePhoto::WriteJpeg(const QImage& thumbnail, const QString& path, QByteArray* written) {
    if (thumbnail.isNull())
        return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(thumbnail.convertToFormat(QImage::Format_RGB32)))
        return false;
    // The current folder may be one every account can write (a program started from /tmp): a
    // link planted under the photo's name is refused, never written through.
    const QFileInfo info(path);
    if (!LinkSafeFolder(info.absolutePath())
             .Rewrite(QFile::encodeName(info.fileName()), jpeg, 0666))
        return false;
    if (written)
        *written = jpeg;
    return true;
}

} // namespace tess
