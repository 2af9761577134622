#include "workstation/users/CaptureFrame.h"

#include <algorithm>

namespace tess {

void CaptureFrame::Home() {
    topLeft_ = QPoint(preview_.left() + preview_.width() / 2 - kWidth / 2,
                      preview_.top() + preview_.height() / 2 - kHeight / 2);
}

int CaptureFrame::StepFor(int counter) {
    if (counter <= 10)
        return 1;
    if (counter <= 20)
        return 2;
    return 4;
}

bool CaptureFrame::Tick(Direction direction) {
    ++stepCounter_;
    int step = StepFor(stepCounter_);
    const int top = topLeft_.y();
    const int left = topLeft_.x();
    switch (direction) {
    case Direction::Up:
        if (top - step <= preview_.top()) {
            topLeft_.setY(preview_.top());
            return false;
        }
        topLeft_.setY(top - step);
        return true;
    case Direction::Down: {
        // The bottom line's lower edge stops on the preview's lower edge (the bottom strip's top
        // when the dialog has its natural size).
        const int lowerEdge = top + kHeight + 1;
        const int limit = preview_.top() + preview_.height();
        if (lowerEdge + step >= limit) {
            topLeft_.setY(top + (limit - lowerEdge));
            return false;
        }
        topLeft_.setY(top + step);
        return true;
    }
    case Direction::Left:
        if (preview_.left() >= left - step) {
            topLeft_.setX(preview_.left());
            return false;
        }
        topLeft_.setX(left - step);
        return true;
    case Direction::Right: {
        const int rightEdge = left + kWidth + 1;
        const int limit = preview_.left() + preview_.width();
        if (rightEdge < limit) {
            // May pass the edge by less than a step; the next tick puts it back onto the edge.
            topLeft_.setX(left + step);
            return true;
        }
        topLeft_.setX(left + (limit - rightEdge));
        return false;
    }
    }
    return false;
}

void CaptureFrame::BeginDrag(const QPoint& pointer) {
    dragging_ = true;
    dragPointer_ = pointer;
    dragTopLeft_ = topLeft_;
}

void CaptureFrame::DragTo(const QPoint& pointer) {
    if (!dragging_)
        return;
    const QPoint wanted = dragTopLeft_ + (pointer - dragPointer_);
    const int maxLeft = std::max(preview_.left(), preview_.left() + preview_.width() - kWidth - 1);
    const int maxTop = std::max(preview_.top(), preview_.top() + preview_.height() - kHeight - 1);
    topLeft_ = QPoint(std::clamp(wanted.x(), preview_.left(), maxLeft),
                      std::clamp(wanted.y(), preview_.top(), maxTop));
}

QRect CaptureFrame::CropRect(int pictureHeight) const {
    const int left = LeftLine().left() + 1 - preview_.left();
    const int top = TopLine().top() + 1 - preview_.top();
    const int right = RightLine().left() - preview_.left();
    const int bottom = std::min(BottomLine().top() - preview_.top(), pictureHeight);
    // Edges as the copy takes them: (left, top) inside, (right, bottom) the exclusive corner.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace tess
