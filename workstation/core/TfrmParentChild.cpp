#include "workstation/core/TfrmParentChild.h"

#include "common/TessalineBlackStyle.h"
#include "common/platform/WindowMessages.h"
#include "workstation/core/WindowFit.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShowEvent>

namespace tess {

namespace {
const char* const TagProperty = "Tag";
} // namespace

TfrmParentChild::TfrmParentChild(QWidget* owner) : QWidget(nullptr), owner_(owner) {
    setObjectName(QStringLiteral("frmParentChild"));
    resize(DesignedClientWidth, DesignedClientHeight);
    // The list windows' own light background, with dark text, whatever the style paints.
    TessalineBlackStyle::ApplyLightSurface(*this);
    SetTag(ListWindowTag);
    if (QMdiArea* area = MdiAreaOf(owner)) {
        subWindow_ = area->addSubWindow(this, Qt::SubWindow | Qt::WindowSystemMenuHint |
                                                  Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // The list window frees itself once closed.
        subWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (owner)
        PostWindowMessage(owner, WM_LISTWINDOW_OPENED);
}

TfrmParentChild::~TfrmParentChild() = default;

int TfrmParentChild::Tag() const {
    return TagOf(this);
}

void TfrmParentChild::SetTag(int tag) {
    SetTagOf(this, tag);
}

void TfrmParentChild::Reload() {
    FormShow();
}

QPoint TfrmParentChild::GetNextChildPosition() const {
    const QWidget* frame = subWindow_ ? static_cast<const QWidget*>(subWindow_.data()) : this;
    const int k = static_cast<int>(ChildrenWithTag(MdiAreaOf(owner_), EditionWindowTag).size());
    return {frame->x() + frame->width() + 20 * k, frame->y() + 20 * k};
}

void TfrmParentChild::CloseWindow() {
    if (subWindow_)
        subWindow_->close();
    else
        close();
}

QMdiArea* TfrmParentChild::MdiAreaOf(QWidget* mainWindow) {
    if (!mainWindow)
        return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(mainWindow))
        return area;
    if (auto* main = qobject_cast<QMainWindow*>(mainWindow))
        if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget()))
            return area;
    return mainWindow->findChild<QMdiArea*>();
}

int TfrmParentChild::TagOf(const QWidget* window) {
    return window ? window->property(TagProperty).toInt() : 0;
}

int TfrmParentChild::TagOf(const QMdiSubWindow* child) {
    if (!child)
        return 0;
    if (const QWidget* inner = child->widget(); inner && inner->property(TagProperty).isValid())
        return TagOf(inner);
    return TagOf(static_cast<const QWidget*>(child));
}

void TfrmParentChild::SetTagOf(QWidget* window, int tag) {
    if (window)
        window->setProperty(TagProperty, tag);
}

QList<QMdiSubWindow*> TfrmParentChild::ChildrenWithTag(QMdiArea* area, int tag) {
    QList<QMdiSubWindow*> found;
    if (!area)
        return found;
    for (QMdiSubWindow* child : area->subWindowList())
        if (TagOf(child) == tag)
            found << child;
    return found;
}

int TfrmParentChild::CloseChildrenWithTag(QMdiArea* area, int tag) {
    return CloseChildren(ChildrenWithTag(area, tag));
}

int TfrmParentChild::CloseChildren(const QList<QMdiSubWindow*>& children) {
    // Guarded: closing one child may free others. A child already closed (a list closes its
    // edition windows with it) stays hidden until it is freed: closed again, it would ask its
    // question again.
    QList<QPointer<QMdiSubWindow>> guarded;
    for (QMdiSubWindow* child : children)
        guarded << child;
    for (const QPointer<QMdiSubWindow>& child : guarded)
        if (child && !child->isHidden())
            child->close();
    return static_cast<int>(guarded.size());
}

void TfrmParentChild::FormClose(CloseAction& action) {
    // Edition windows opened from any list go with it: they belong to the list windows as a
    // whole, and an edition window left alone would save into a list that no longer exists.
    if (closesEditionWindows_)
        CloseChildrenWithTag(MdiAreaOf(owner_), EditionWindowTag);
    if (owner_)
        PostWindowMessage(owner_, WM_LISTWINDOW_CLOSED);
    action = CloseAction::Free;
}

bool TfrmParentChild::event(QEvent* event) {
    if (WindowMessageEvent::MessageOf(event) == WM_RECORD_SAVED) {
        // Whatever record was saved, the whole list is read again.
        Reload();
        return true;
    }
    return QWidget::event(event);
}

void TfrmParentChild::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!fitted_) {
        fitted_ = true;
        FitFrame();
    }
    FormShow();
}

QSize TfrmParentChild::MinimumClientSize() const {
    // The list base's client area, or what the window's layout needs when that is more (its
    // captions in another language), or the window's own least size.
    return WindowFit::LeastClient(*this, designedClient_);
}

void TfrmParentChild::SetDesignedClientSize(const QSize& size) {
    designedClient_ = size.expandedTo(QSize(DesignedClientWidth, DesignedClientHeight));
    resize(designedClient_);
}

void TfrmParentChild::FitFrame() {
    WindowFit::Fit(*this, subWindow_, designedClient_);
}

void TfrmParentChild::closeEvent(QCloseEvent* event) {
    CloseAction action = CloseAction::Free;
    FormClose(action);
    switch (action) {
    case CloseAction::None:
        event->ignore();
        return;
    case CloseAction::Hide:
        event->accept();
        if (subWindow_)
            subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
        return;
    case CloseAction::Free:
        event->accept();
        if (subWindow_)
            subWindow_->setAttribute(Qt::WA_DeleteOnClose, true);
        else
            deleteLater();
        return;
    }
}

} // namespace tess
