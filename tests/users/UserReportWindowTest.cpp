// The two prints of the user list: "Imprimer" of the tool menu and of the context menu build
// their documents from the list's settings and current user, the wait cursor gone before the
// preview, which opens modal over the home window.
#include "tests/access/AccessFixture.h"
#include "workstation/reports/ReportPreview.h"
#include "workstation/users/TfrmUtilisateurs.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace tess::test {
namespace {

// Opens the real user list over the home window and triggers its print actions. OpenUsers replaces
// the preview callback with a recorder that keeps the document's texts, the language flag, the
// parent and the cursor state, so the first test can check them without a modal window. The second
// test leaves the callback alone and drives the real preview.
class UserReportWindowTest : public AccessFixture {
protected:
    void SetUp() override {
        AccessFixture::SetUp();
        users_.access = context_;
        for (qint32 n : {3, 2})
            Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) "
                 "VALUES (?, ?, 1)",
                 {n, QStringLiteral("MAT%1").arg(n)});
        // The names reverse the numbers, Zola for 2 and Abel for 3, so sorting by name and sorting
        // by number give different orders.
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM) VALUES (2, 'Zola')");
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM) VALUES (3, 'Abel')");
    }

    TfrmUtilisateurs* OpenUsers() {
        auto* list = new TfrmUtilisateurs(home_.get(), session_.get(), users_);
        list->SubWindow()->resize(324, 612);
        list->SubWindow()->show();
        Pump();
        // Lays the document out at once and keeps its texts, as the reference is only used during
        // the call. The print time is left invalid because no test here looks at the footer.
        list->Reports.Show = [this](const ReportDocument& document, bool spanish, QWidget* parent) {
            shown_ << ReportLayout::Texts(ReportLayout::Lay(document, QDateTime()));
            spanish_ = spanish;
            parent_ = parent;
            cursorWhileShown_ = QApplication::overrideCursor() != nullptr;
        };
        return list;
    }

    UsersContext users_;
    QList<QStringList> shown_;
    // Starts at the opposite of the expected value, as parent_ and cursorWhileShown_ do, so a
    // recorder that never ran cannot pass the checks.
    bool spanish_ = true;
    QWidget* parent_ = nullptr;
    bool cursorWhileShown_ = true;
};

TEST_F(UserReportWindowTest, ToolMenuPrintsTheListInNumberOrderAndContextMenuTheCurrentUser) {
    TfrmUtilisateurs* list = OpenUsers();
    // The list itself is sorted by name: Abel (3) before Zola (2).
    ASSERT_EQ(list->Rows().size(), 3);
    EXPECT_EQ(list->Rows()[1].id, 3);

    list->ImprimerAction->trigger();
    ASSERT_EQ(shown_.size(), 1);
    // Keeps the labels of the two users added in SetUp; the list's remaining row has no label
    // beginning with MAT.
    const QStringList labels = shown_[0].filter(QRegularExpression("^MAT"));
    EXPECT_EQ(labels, (QStringList{"MAT2", "MAT3"}));
    EXPECT_FALSE(cursorWhileShown_);
    EXPECT_FALSE(spanish_);
    EXPECT_EQ(parent_, home_.get());

    // Row 1 is user 3, as checked above, so the sheet must be titled with 3 and not with the row
    // index.
    list->SelectedIndex = 1;
    list->I1->trigger();
    ASSERT_EQ(shown_.size(), 2);
    EXPECT_EQ(shown_[1].first(), QString::fromUtf8("Utilisateur n° 3"));
    EXPECT_FALSE(cursorWhileShown_);

    // Without a current user the context menu prints nothing.
    list->SelectedIndex = -1;
    list->I1->trigger();
    EXPECT_EQ(shown_.size(), 2);
}

TEST_F(UserReportWindowTest, ThePreviewOpensModalAndReturnsWhenClosed) {
    auto* list = new TfrmUtilisateurs(home_.get(), session_.get(), users_);
    list->SubWindow()->show();
    Pump();
    // Stays -1 if no preview turns up, which the final check on 1 then reports.
    int pages = -1;
    // Queued before the trigger, because the trigger does not return while the modal preview is
    // open. The callback runs from the event loop, waits up to 5000 ms for a modal window, reads
    // the page count and closes it.
    QTimer::singleShot(0, home_.get(), [&pages] {
        QWidget* modal = nullptr;
        if (QTest::qWaitFor([&modal] { return (modal = QApplication::activeModalWidget()); },
                            5000)) {
            if (auto* preview = qobject_cast<ReportPreview*>(modal)) {
                pages = preview->PreviewWidget()->pageCount();
                preview->ActionClose->trigger();
            } else {
                // Closes a modal window of another kind too, so that the trigger can return and
                // the test fails on the page count instead of hanging.
                modal->close();
            }
        }
    });
    list->ImprimerAction->trigger();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace tess::test
