#pragma once

#include <QWidget>

namespace tess {

// The grey hour scale above the day lines of the schedule editor: the hours 0 to 23, each
// centred over its hour tick of a day line of the same width (the label of 0 starts at the
// line's left end), so that a range drawn on a line sits under the hours it covers.
class HourScale : public QWidget {
    Q_OBJECT
public:
    explicit HourScale(QWidget* parent);

    // The x of hour `hour`'s tick, over which its label is centred.
    int HourX(int hour) const;
    // The rectangle hour `hour`'s label is drawn in.
    QRect LabelRect(int hour) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tess
