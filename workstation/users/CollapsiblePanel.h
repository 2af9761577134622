#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace tess {

// A titled panel of the enrolment dialogs' left column that the operator folds up by its
// header; the dialogs remember each panel's state in their settings.
class CollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    CollapsiblePanel(const QString& title, QWidget* parent = nullptr);

    void AddWidget(QWidget* widget);
    bool IsCollapsed() const { return collapsed_; }
    void SetCollapsed(bool collapsed);
    QToolButton* Header() const { return header_; }

private:
    QToolButton* header_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    bool collapsed_ = false;
};

} // namespace tess
