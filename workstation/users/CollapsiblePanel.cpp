/*
 * Stacks a header button above a content area; header clicks and direct calls both go through
 * SetCollapsed, which keeps the flag, the visibility and the arrow in step.
 */
#include "workstation/users/CollapsiblePanel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tess {

CollapsiblePanel::CollapsiblePanel(const QString& title, QWidget* parent) : QWidget(parent) {
    header_ = new QToolButton(this);
    header_->setText(title);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Matches the initial collapsed_ = false, as the constructor does not call SetCollapsed.
    header_->setArrowType(Qt::DownArrow);
    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(4, 2, 4, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(content_);
    connect(header_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
}

void CollapsiblePanel::AddWidget(QWidget* widget) {
    // The layout reparents the widget to content_, so it folds with the rest.
    contentLayout_->addWidget(widget);
}

void CollapsiblePanel::SetCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    content_->setVisible(!collapsed);
    header_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
}

} // namespace tess
