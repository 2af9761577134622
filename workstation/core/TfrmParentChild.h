#pragma once

#include <QList>
#include <QMdiSubWindow>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QMdiArea;

namespace tess {

// The base of every list window: an MDI child of the home window that tells its owner when it
// opens and when it closes, closes the edition windows when it closes, places new edition
// windows in a cascade to its right and reloads when an edition window reports a saved record.
//
// The window's `Tag` (an int property "Tag" of the widget) marks its role among the MDI
// children of the home window: 10 a list window, 11 an edition window; the home window and
// this class find the windows by that value.
class TfrmParentChild : public QWidget {
    Q_OBJECT
public:
    static constexpr int ListWindowTag = 10;
    static constexpr int EditionWindowTag = 11;
    // The client area of a list window as designed, and its least size.
    static constexpr int DesignedClientWidth = 294;
    static constexpr int DesignedClientHeight = 310;

    // What a close handler lets happen to the window.
    enum class CloseAction { None, Hide, Free };

    // `owner` is the home window: the window joins the owner's MDI area, carries `Tag` 10 and
    // posts WM_LISTWINDOW_OPENED to the owner.
    explicit TfrmParentChild(QWidget* owner);
    ~TfrmParentChild() override;

    int Tag() const;
    void SetTag(int tag);

    // The MDI frame around this window (null when the owner has no MDI area).
    QMdiSubWindow* SubWindow() const { return subWindow_; }
    QWidget* Owner() const { return owner_; }

    // Re-reads the list: runs the window's own show handler.
    virtual void Reload();

    // Where the next edition window goes, in the coordinates of the MDI area: right of this
    // window, 20 pixels further right and lower for every edition window already open.
    QPoint GetNextChildPosition() const;

    // Closes the window through its MDI frame, as its close box does.
    void CloseWindow();

    // The least client area: the designed one, or the layout's minimum when that is more.
    QSize MinimumClientSize() const;
    // A window designed with a client area other than the list base's: it opens at that size,
    // and never less than the list base's. The frame joined in the constructor would lay a
    // plain `resize` out at its own size before the first show.
    void SetDesignedClientSize(const QSize& size);

    // --- the MDI children of a main window, found by their `Tag`

    // The MDI area of a main window (the window itself when it is one).
    static QMdiArea* MdiAreaOf(QWidget* mainWindow);
    // The `Tag` of an MDI child: the property of its inner widget, else of its frame; 0 if none.
    static int TagOf(const QMdiSubWindow* child);
    static int TagOf(const QWidget* window);
    static void SetTagOf(QWidget* window, int tag);
    static QList<QMdiSubWindow*> ChildrenWithTag(QMdiArea* area, int tag);
    // Closes every child with that `Tag`; answers how many were asked to close.
    static int CloseChildrenWithTag(QMdiArea* area, int tag);
    // Closes each of `children` still open at its turn, once (the area's own closing of all
    // its children closes again those closed meanwhile); answers how many were listed.
    static int CloseChildren(const QList<QMdiSubWindow*>& children);

protected:
    // The show handler: derived windows load their list here. It runs at each show and at
    // each `Reload`.
    virtual void FormShow() {}
    // Closes the edition windows of the whole main window, posts WM_LISTWINDOW_CLOSED to the
    // owner and frees the window. Derived windows that need more call this one last.
    virtual void FormClose(CloseAction& action);
    // A window refused at its show closes alone: the edition windows already open (what an
    // operator typed in them) are not its own.
    void CloseAloneAtNextClose() { closesEditionWindows_ = false; }

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // At the first show, when the derived window has built its components: the window's
    // client area is at least `MinimumClientSize` and the MDI frame fits around it.
    void FitFrame();

    QPointer<QWidget> owner_;
    QSize designedClient_{DesignedClientWidth, DesignedClientHeight};
    bool fitted_ = false;
    bool closesEditionWindows_ = true;
    QPointer<QMdiSubWindow> subWindow_;
};

} // namespace tess
