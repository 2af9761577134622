#pragma once

#include <QPoint>
#include <QRect>

namespace tess {

// The 120 x 160 frame of the photo capture: four 1-pixel lines over the preview, kept together by
// the position of the top line. Positions are in the dialog's client coordinates, like the
// preview rectangle. Home, the repeat movement with its stops, the drag and the crop rectangle.
class CaptureFrame {
public:
    enum class Direction { Up, Down, Left, Right };

    static constexpr int kWidth = 120;
    static constexpr int kHeight = 160;

    void SetPreview(const QRect& preview) { preview_ = preview; }
    QRect Preview() const { return preview_; }

    // Top line's top-left corner; the other lines follow from it.
    QPoint TopLeft() const { return topLeft_; }
    QRect TopLine() const { return QRect(topLeft_.x(), topLeft_.y(), kWidth, 1); }
    QRect BottomLine() const { return QRect(topLeft_.x(), topLeft_.y() + kHeight, kWidth, 1); }
    QRect LeftLine() const { return QRect(topLeft_.x(), topLeft_.y(), 1, kHeight); }
    QRect RightLine() const { return QRect(topLeft_.x() + kWidth, topLeft_.y(), 1, kHeight); }

    // Centres the frame on the preview (halves rounded toward zero).
    void Home();

    // Starts a repeat movement: the step counter restarts at 0.
    void StartMovement() { stepCounter_ = 0; }
    // One tick of the repeat movement: 1 pixel for ticks 1 to 10, 2 for 11 to 20, 4 beyond.
    // Returns false when the frame reached its stop (the timer must stop).
    bool Tick(Direction direction);
    int StepCounter() const { return stepCounter_; }

    // Drag: the whole frame follows the pointer, kept inside the preview.
    void BeginDrag(const QPoint& pointer);
    void DragTo(const QPoint& pointer);
    void EndDrag() { dragging_ = false; }
    bool Dragging() const { return dragging_; }

    // The inside of the four lines in picture coordinates (left, top, right, bottom as edges),
    // the bottom kept within the picture height.
    QRect CropRect(int pictureHeight) const;

private:
    static int StepFor(int counter);

    QRect preview_;
    QPoint topLeft_;
    int stepCounter_ = 0;
    bool dragging_ = false;
    QPoint dragPointer_;
    QPoint dragTopLeft_;
};

} // namespace tess
