#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace tess::test {

// A photo as the site stores one: a JPEG of `width` x `height` pixels of one colour (empty
// when it cannot be encoded), so that a test can tell by the colour which photo is shown.
inline QByteArray SolidPhoto(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        return {};
    return jpeg;
}

} // namespace tess::test
