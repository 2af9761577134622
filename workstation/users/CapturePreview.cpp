/*
 * Stores the last image given and repaints the widget from it.
 */
#include "workstation/users/CapturePreview.h"

#include <QPainter>

namespace tess {

CapturePreview::CapturePreview(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing the background, so paintEvent must cover the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CapturePreview::SetImage(const QImage& image) {
    image_ = image;
    update();
}

void CapturePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!image_.isNull())
        painter.drawImage(QPoint(0, 0), image_);
}

} // namespace tess
