#pragma once

#include <QWidget>

class QLabel;

namespace tess {

// The wizard's read-only step indicator: seven captions, the active one marked.
class HistoryFilterStepBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int StepCount = 7;

    explicit HistoryFilterStepBar(QWidget* parent = nullptr);

    int ActiveStep() const { return active_; }
    void SetActiveStep(int step);
    QString Caption(int step) const;
    void SetCaption(int step, const QString& caption);

private:
    QLabel* labels_[StepCount] = {};
    int active_ = 0;
};

} // namespace tess
