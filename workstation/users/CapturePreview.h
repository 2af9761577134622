#pragma once

#include <QImage>
#include <QWidget>

namespace tess {

// The preview area of the photo capture: paints the latest frame at its top-left corner, unscaled,
// so that picture pixel (x, y) lies under widget pixel (x, y). A plain widget, so the four frame
// lines (siblings raised above it) stay visible.
class CapturePreview : public QWidget {
    Q_OBJECT
public:
    explicit CapturePreview(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace tess
