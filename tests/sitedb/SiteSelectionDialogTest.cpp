// The site selection and import warning dialogs on an installed application database: sort
// orders, item texts, the site remembered per user across runs, and how the site life cycle
// reaches the dialogs.
#include "tests/core/ApplicationDatabaseTest.h"

#include "common/ProgramLanguage.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "workstation/sitedb/ModalResult.h"
#include "workstation/sitedb/SiteModuleDialogs.h"
#include "workstation/sitedb/TdlgSiteSelection.h"
#include "workstation/sitedb/TdlgSiteWarningImporter.h"
#include "workstation/sitedb/TdmSite.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QTimer>

using namespace tess;

namespace {

// The dialogs' results are compared as plain integers, and a scoped enum does not convert by
// itself, so the three values are cast once here.
constexpr int Ok = static_cast<int>(ModalResult::Ok);
constexpr int Cancel = static_cast<int>(ModalResult::Cancel);
constexpr int Close = static_cast<int>(ModalResult::Close);

// Starts each test with no remembered choice. The registry key belongs to the user and outlives a
// dialog, so without the deletion in SetUp a site chosen in one test could be preselected in the
// next.
class SiteSelectionDialogTest : public test::ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Registry::DeleteKey(Registry::Root::User, SiteSelectionList::RegistryKey);
        Connect();
    }

    // Returns the ID of the new site, looked up again by name and creation time because the name
    // alone may occur twice. AddSite gets the copy `stamp`, so the lookup uses the caller's own
    // value.
    qint32 AddSiteAt(const QString& name, const QString& base, const QDateTime& creation) {
        QDateTime stamp = creation;
        EXPECT_TRUE(app_->AddSite(name, base, stamp));
        QString file;
        return app_->FindSite(file, name, creation);
    }

    // Three sites created in another order than their names, and a second "Alpha".
    void AddFourSites() {
        // The insertion order Bravo, Alpha, Charlie, Alpha matches none of the three sort orders,
        // so an unsorted list cannot pass. By creation the files run S4 (2020), S2 (2021), S3
        // (2022), S1 (2023).
        bravo_ = AddSiteAt("Bravo", "S2.FDB", {{2021, 3, 4}, {10, 20, 30}});
        alpha_ = AddSiteAt("Alpha", "S1.FDB", {{2023, 1, 2}, {8, 9, 10}});
        charlie_ = AddSiteAt("Charlie", "S3.FDB", {{2022, 5, 6}, {14, 15, 16}});
        oldAlpha_ = AddSiteAt("Alpha", "S4.FDB", {{2020, 7, 8}, {23, 59, 58}});
    }

    // Shows the dialog without a modal loop, so the test keeps control and can click its buttons.
    // Each call builds a new dialog owned by the caller, which stands for a new run.
    std::unique_ptr<TdlgSiteSelection> Dialog() {
        auto dialog = std::make_unique<TdlgSiteSelection>(nullptr, *app_, sink_);
        dialog->show();
        return dialog;
    }

    static QStringList Names(const TdlgSiteSelection& dialog) {
        QStringList names;
        for (const auto& row : dialog.Rows())
            names << row.Site;
        return names;
    }

    // Database IDs, 0 until AddFourSites has run; `alpha_` is the newer "Alpha" of 2023,
    // `oldAlpha_` the one of 2020.
    qint32 alpha_ = 0, bravo_ = 0, charlie_ = 0, oldAlpha_ = 0;
};

TEST_F(SiteSelectionDialogTest, EmptyListCannotBeOpened) {
    auto dialog = Dialog();
    EXPECT_EQ(dialog->windowTitle(), "Site ouvrir");
    EXPECT_EQ(dialog->cbSites->count(), 0);
    EXPECT_FALSE(dialog->btnValider->isEnabled());
    dialog->btnAnnuler->click();
    // "Annuler" ends with Close, while closing the window itself ends with Cancel.
    EXPECT_EQ(dialog->result(), Close);
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(SiteSelectionDialogTest, SortOrdersAndItemTexts) {
    AddFourSites();
    auto dialog = Dialog();
    EXPECT_EQ(dialog->ItemIndex(), SiteSelectionList::NewestFirst);
    EXPECT_TRUE(dialog->btnValider->isEnabled());

    struct Case {
        // Also the button ID within RadioGroup1Buttons.
        int order;
        QStringList names;
        // The base files tell the two "Alpha" apart; an empty list skips that check.
        QStringList files;
    };
    const Case cases[] = {
        {SiteSelectionList::OldestFirst,
         {"Alpha", "Bravo", "Charlie", "Alpha"},
         {"S4.FDB", "S2.FDB", "S3.FDB", "S1.FDB"}},
        {SiteSelectionList::NewestFirst,
         {"Alpha", "Charlie", "Bravo", "Alpha"},
         {"S1.FDB", "S3.FDB", "S2.FDB", "S4.FDB"}},
        // By name only: the two "Alpha" come in either order.
        {SiteSelectionList::Alphabetical, {"Alpha", "Alpha", "Bravo", "Charlie"}, {}},
    };
    // The dialog opens with NewestFirst, so the table begins with OldestFirst: that way each click
    // really changes the order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Leaves the first item, so that finding index 0 after the click proves a reset.
        dialog->cbSites->setCurrentIndex(2);
        QTest::mouseClick(dialog->RadioGroup1Buttons->button(c.order), Qt::LeftButton);
        EXPECT_EQ(Names(*dialog), c.names);
        if (!c.files.isEmpty()) {
            QStringList files;
            for (const auto& row : dialog->Rows())
                files << row.Base;
            EXPECT_EQ(files, c.files);
        }
        // Stops the test on a wrong count, because the loop below and the checks after it read
        // fixed item numbers.
        ASSERT_EQ(dialog->cbSites->count(), 4);
        EXPECT_EQ(dialog->cbSites->currentIndex(), 0); // a new order starts at the top
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(dialog->cbSites->itemText(i).endsWith("    " + c.names[i]))
                << dialog->cbSites->itemText(i).toStdString();
    }

    // Date and time to the second, then four blanks and the name; the two "Alpha" differ.
    const QString bravo = dialog->cbSites->itemText(2);
    // The last case leaves the list alphabetical, so item 2 is Bravo, created on 2021-03-04 at
    // 10:20:30. The expected date is formatted through QLocale instead of being written out, so
    // the test holds under any system language.
    EXPECT_TRUE(bravo.startsWith(
        QLocale().toString(QDate(2021, 3, 4), ProgramLanguage::DateFormat()) + ' '))
        << bravo.toStdString();
    EXPECT_TRUE(bravo.contains("10:20:30")) << bravo.toStdString();
    // Both items end with the same name, so only their creation times can make them differ.
    EXPECT_NE(dialog->cbSites->itemText(0), dialog->cbSites->itemText(1));
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(SiteSelectionDialogTest, LastChoiceIsPreselectedAtTheNextRun) {
    AddFourSites();
    {
        auto first = Dialog();
        EXPECT_EQ(first->RememberedSiteId, -1);
        EXPECT_EQ(first->cbSites->currentIndex(), 0);
        first->cbSites->setCurrentIndex(1); // "Charlie", newest first
        first->btnValider->click();
        EXPECT_EQ(first->result(), Ok);
        EXPECT_EQ(first->SelectedSiteName, "Charlie");
        EXPECT_EQ(first->SelectedDatabaseFileName, "S3.FDB");
    }
    // The ID is stored, not the position or the name: a position changes with the sort order, and
    // a name may occur twice.
    EXPECT_EQ(Registry::ReadValue(Registry::Root::User, SiteSelectionList::RegistryKey, "IdSite"),
              QString::number(charlie_));

    // A new run reads the value again: Charlie is preselected in every order it opens in, and
    // only at the opening.
    auto second = Dialog();
    // Newest first gives S1, S3, S2, S4, which puts Charlie at index 1.
    EXPECT_EQ(second->cbSites->currentIndex(), 1);
    EXPECT_EQ(second->Rows()[1].IdSite, charlie_);
    // Back to -1 as soon as the opening has used it; the change of order below then goes to item 0
    // and not to Charlie.
    EXPECT_EQ(second->RememberedSiteId, -1);
    QTest::mouseClick(second->RadioGroup1Buttons->button(SiteSelectionList::OldestFirst),
                      Qt::LeftButton);
    EXPECT_EQ(second->cbSites->currentIndex(), 0);
    // Oldest first gives S4, S2, S3, S1, so index 3 is the site of 2023.
    second->cbSites->setCurrentIndex(3); // the newer "Alpha"
    second->btnValider->click();
    EXPECT_EQ(second->SelectedDatabaseFileName, "S1.FDB");

    auto third = Dialog();
    // Compared by ID, since the name "Alpha" would also fit the older site.
    EXPECT_EQ(third->Rows()[third->cbSites->currentIndex()].IdSite, alpha_);
    third->close();
    EXPECT_EQ(third->result(), Cancel);

    // The remembered site was deleted: the first item.
    Exec("delete from SITES where ID_SITE = ?", {alpha_});
    auto fourth = Dialog();
    EXPECT_EQ(fourth->cbSites->currentIndex(), 0);
    // Newest first, the remaining sites are Charlie (2022), Bravo (2021) and the old "Alpha"
    // (2020).
    EXPECT_EQ(fourth->Rows()[0].Site, "Charlie");
}

TEST_F(SiteSelectionDialogTest, ReadFailureIsReportedAndKeepsTheItems) {
    AddFourSites();
    auto dialog = Dialog();
    // Closing the database under the open dialog makes the read for the next sort order fail.
    app_->CloseApplicationDatabase();
    QTest::mouseClick(dialog->RadioGroup1Buttons->button(SiteSelectionList::Alphabetical),
                      Qt::LeftButton);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    // The four items read at the opening survive the failed read, so a site can still be chosen.
    EXPECT_EQ(dialog->cbSites->count(), 4);
    EXPECT_TRUE(dialog->btnValider->isEnabled());
}

TEST_F(SiteSelectionDialogTest, ImportWarningOffersReplaceOrAdd) {
    TdlgSiteWarningImporter dialog;
    EXPECT_EQ(dialog.windowTitle(), "Importer un site");
    EXPECT_EQ(dialog.ItemIndex(), TdlgSiteWarningImporter::ReplaceExisting);
    EXPECT_TRUE(dialog.btnImporter->isDefault());
    EXPECT_EQ(dialog.Image1->pixmap().size(), QSize(48, 48));
    dialog.show();
    dialog.close();
    EXPECT_EQ(dialog.result(), Cancel);
}

// The site life cycle runs the dialogs modally through `SiteDialogs`; each answer here is
// given from inside the modal run.
TEST_F(SiteSelectionDialogTest, LifeCycleReachesTheDialogsThroughSiteDialogs) {
    AddFourSites();
    TdmSite site;
    SiteModuleDialogs dialogs(*app_, site, sink_);
    // Has to be called before the blocking dialog call. The zero timer fires only once an event
    // loop runs, which is the modal loop of the dialog, and by then activeModalWidget() returns
    // that dialog.
    const auto whenShown = [](std::function<void(QWidget*)> act) {
        QTimer::singleShot(0, [act] { act(QApplication::activeModalWidget()); });
    };

    SiteChoice chosen;
    whenShown([](QWidget* w) {
        auto* dialog = qobject_cast<TdlgSiteSelection*>(w);
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_NE(dialog, nullptr);
        // Newest first, index 2 is Bravo with S2.FDB.
        dialog->cbSites->setCurrentIndex(2);
        dialog->btnValider->click();
    });
    EXPECT_EQ(dialogs.SelectSite(nullptr, chosen), SiteDialogResult::Accepted);
    EXPECT_EQ(chosen.name, "Bravo");
    EXPECT_EQ(chosen.databaseFile, "S2.FDB");

    whenShown([](QWidget* w) { qobject_cast<TdlgSiteSelection*>(w)->btnAnnuler->click(); });
    EXPECT_EQ(dialogs.SelectSite(nullptr, chosen), SiteDialogResult::Cancelled);

    struct Case {
        int index; // -1: "Annuler"
        ImportWarningChoice expected;
    };
    for (const Case c : {Case{0, ImportWarningChoice::ReplaceExisting},
                         Case{1, ImportWarningChoice::AddAsAnotherSite},
                         Case{-1, ImportWarningChoice::Cancelled}}) {
        // `c` is captured by value because the lambda runs later, from inside ShowImportWarning.
        whenShown([c](QWidget* w) {
            auto* dialog = qobject_cast<TdlgSiteWarningImporter*>(w);
            ASSERT_NE(dialog, nullptr);
            // The -1 must not reach SetItemIndex; it only selects the path through "Annuler".
            if (c.index < 0) {
                dialog->btnAnnuler->click();
                return;
            }
            dialog->SetItemIndex(c.index);
            dialog->btnImporter->click();
        });
        EXPECT_EQ(dialogs.ShowImportWarning(nullptr), c.expected);
    }

    // Without a wizard plugged in, the wizard creates nothing.
    EXPECT_EQ(dialogs.RunSiteWizard(nullptr, chosen), SiteWizardResult::Cancelled);
}

} // namespace
