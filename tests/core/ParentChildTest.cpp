// The list-window base: the open and close messages to the home window, the edition windows
// closed with any list, the cascade of edition windows and the reload on a saved record.
#include "common/platform/WindowMessages.h"
#include "workstation/core/TfrmParentChild.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <gtest/gtest.h>

namespace tess {
namespace {

// A main window that records the window messages it receives, and whether the list window
// named by `watched` still existed when WM_LISTWINDOW_CLOSED arrived.
class RecordingHome : public QMainWindow {
public:
    RecordingHome() {
        area = new QMdiArea(this);
        setCentralWidget(area);
        resize(900, 700);
    }
    bool event(QEvent* event) override {
        if (const int message = WindowMessageEvent::MessageOf(event)) {
            messages.push_back(message);
            if (message == WM_LISTWINDOW_CLOSED)
                watchedAliveAtClose = !watched.isNull();
            return true;
        }
        return QMainWindow::event(event);
    }
    QMdiArea* area = nullptr;
    std::vector<int> messages;
    QPointer<QWidget> watched;
    bool watchedAliveAtClose = false;
};

class CountingList : public TfrmParentChild {
public:
    using TfrmParentChild::TfrmParentChild;
    int loads = 0;

protected:
    void FormShow() override { ++loads; }
};

// An edition window as the other subsystems make them: an MDI child with `Tag` 11.
QMdiSubWindow* AddEditionWindow(QMdiArea* area) {
    auto* editor = new QWidget;
    TfrmParentChild::SetTagOf(editor, TfrmParentChild::EditionWindowTag);
    QMdiSubWindow* frame = area->addSubWindow(editor);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    return frame;
}

class ParentChildTest : public ::testing::Test {
protected:
    void SetUp() override { home.show(); }
    RecordingHome home;
};

TEST_F(ParentChildTest, OpeningPostsToTheOwnerAndJoinsItsMdiAreaAsAListWindow) {
    auto* list = new CountingList(&home);
    EXPECT_EQ(list->Tag(), TfrmParentChild::ListWindowTag);
    ASSERT_NE(list->SubWindow(), nullptr);
    EXPECT_TRUE(home.area->subWindowList().contains(list->SubWindow()));
    // Posted, not sent: nothing arrives before the loop runs.
    EXPECT_TRUE(home.messages.empty());
    QApplication::processEvents();
    EXPECT_EQ(home.messages, std::vector<int>{WM_LISTWINDOW_OPENED});
}

TEST_F(ParentChildTest, ClosingClosesEveryEditionWindowPostsAndFreesAfterTheMessage) {
    auto* first = new CountingList(&home);
    auto* second = new CountingList(&home);
    first->SubWindow()->show();
    second->SubWindow()->show();
    QPointer<QMdiSubWindow> ownEditor = AddEditionWindow(home.area);
    QPointer<QMdiSubWindow> otherEditor = AddEditionWindow(home.area);
    QApplication::processEvents();
    home.messages.clear();

    QPointer<QWidget> closing = first;
    home.watched = first;
    first->CloseWindow();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(home.messages, std::vector<int>{WM_LISTWINDOW_CLOSED});
    EXPECT_TRUE(home.watchedAliveAtClose) << "the home window must see the closing list";
    EXPECT_TRUE(closing.isNull()) << "a closed list window frees itself";
    // Edition windows of every list go, the other list stays.
    EXPECT_TRUE(ownEditor.isNull() || !ownEditor->isVisible());
    EXPECT_TRUE(otherEditor.isNull() || !otherEditor->isVisible());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(ParentChildTest, NextChildPositionCascadesByTwentyPixelsPerOpenEditionWindow) {
    auto* list = new CountingList(&home);
    list->SubWindow()->setGeometry(30, 40, 300, 400);
    list->SubWindow()->show();
    const QRect frame = list->SubWindow()->geometry();
    for (int open : {0, 1, 3}) {
        while (static_cast<int>(
                   TfrmParentChild::ChildrenWithTag(home.area, TfrmParentChild::EditionWindowTag)
                       .size()) < open)
            AddEditionWindow(home.area);
        EXPECT_EQ(list->GetNextChildPosition(),
                  QPoint(frame.x() + frame.width() + 20 * open, frame.y() + 20 * open))
            << open << " edition windows";
    }
}

TEST_F(ParentChildTest, RecordSavedReloadsWhateverRecordItNames) {
    auto* list = new CountingList(&home);
    list->SubWindow()->show();
    QApplication::processEvents();
    const int before = list->loads;
    for (qint64 id : {0, 17, -1})
        PostWindowMessage(list, WM_RECORD_SAVED, id);
    QApplication::processEvents();
    EXPECT_EQ(list->loads, before + 3);
}

} // namespace
} // namespace tess
