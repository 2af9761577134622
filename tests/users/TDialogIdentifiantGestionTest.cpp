// The identifier management dialog offscreen on a real site database: opening with every
// identifier but personal codes and the counts, check boxes for free identifiers only, the
// title box, the creation-day filter under either date separator, the date fields' rules, an
// operator's own sectors in the list and the grid, the delete of exactly the ticked rows after
// a sort, a failing delete, and "Gérer" of the identifier list opening the dialog.
#include "workstation/users/TDialogIdentifiantGestion.h"
#include "common/texts/MessageTable.h"
#include "tests/users/IdentifierRowsFixture.h"
#include "workstation/users/TfrmBadges.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

namespace tess::test {
namespace {

using Dialog = TDialogIdentifiantGestion;

// Each test seeds its rows first, opens the dialog on the same home and session, then reads the
// public widgets. Rows are looked up by number rather than by index, because sorting and refilling
// move them.
class TDialogIdentifiantGestionTest : public IdentifierRowsFixture {
protected:
    // Rows and the login a test needs go in before this call: the tests read the grid straight
    // after it, without asking for another fill.
    std::unique_ptr<Dialog> OpenDialog() {
        auto dialog = std::make_unique<Dialog>(home_.get(), session_.get(), context_);
        dialog->show();
        Pump();
        return dialog;
    }
    // Column 0 holds the number. The index is good until the next sort or refill. A number that is
    // not listed gives -1, for which QTableWidget::item returns null, so a caller that
    // dereferences the item must name a listed number.
    static int RowOf(const Dialog& dialog, const QString& number) {
        for (int r = 0; r < dialog.AdvStringGridId->rowCount(); ++r)
            if (dialog.AdvStringGridId->item(r, 0)->text() == number)
                return r;
        return -1;
    }
    // The numbers are sorted as text, so a comparison does not depend on the grid's order; the
    // expected lists must therefore be written in text order too. Duplicates stay in the list.
    static QStringList Numbers(const Dialog& dialog) {
        QStringList numbers;
        for (int r = 0; r < dialog.AdvStringGridId->rowCount(); ++r)
            numbers << dialog.AdvStringGridId->item(r, 0)->text();
        numbers.sort();
        return numbers;
    }
    // Qt draws a check box when the item holds a check state, and lets the user change it when the
    // flag is set. Both are asked for: an item with the flag but no state shows no box.
    static bool HasCheckBox(const Dialog& dialog, const QString& number) {
        const QTableWidgetItem* tick =
            dialog.AdvStringGridId->item(RowOf(dialog, number), Dialog::SelectionColumn);
        return tick->flags().testFlag(Qt::ItemIsUserCheckable) &&
               tick->data(Qt::CheckStateRole).isValid();
    }
    // Setting the state in code makes the table emit itemChanged, as a click on the box does, so
    // the delete button and the title box can follow. Use it on rows that have a box: on another
    // row it would create one. A failed ASSERT leaves this helper, not the calling test.
    static void SetTicked(Dialog& dialog, const QString& number, bool ticked) {
        const int row = RowOf(dialog, number);
        ASSERT_GE(row, 0) << number.toStdString();
        dialog.AdvStringGridId->item(row, Dialog::SelectionColumn)
            ->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    // Panel(2, 4) gives "2 / 4 " followed by text 69: first the rows listed, then the total, which
    // a filter does not lower.
    static QString Panel(int shown, int total) {
        return QStringLiteral("%1 / %2 ").arg(shown).arg(total) + MessageTable::Textes(69);
    }
};

TEST_F(TDialogIdentifiantGestionTest, OpensWithEveryIdentifierAndTicksFreeOnesOnly) {
    AddUser(2, "U2", 1, "Martin");
    AddIdentifier("HELD", 0, 1, 2);
    AddIdentifier("FREE1", 0, 0, QVariant());
    AddIdentifier("FREE2", 1, 0, QVariant());
    // Type 3 is the personal code. It is left out of the list and of the total as well: four rows
    // go in, and the panel reads 3 / 3.
    AddIdentifier("CODE", 3, 0, 2);
    auto dialog = OpenDialog();
    EXPECT_EQ(dialog->windowTitle(), "Gestion des identifiants ");
    EXPECT_EQ(Numbers(*dialog), (QStringList{"FREE1", "FREE2", "HELD"}));
    EXPECT_EQ(dialog->InfoPanel->text(), Panel(3, 3));
    EXPECT_FALSE(dialog->buttonDelete->isEnabled());
    EXPECT_FALSE(dialog->ComboBoxTypeSelect->isVisible());
    EXPECT_FALSE(dialog->DateTimePickerStart->isVisible());
    EXPECT_FALSE(dialog->lboxSocietes->isEnabled());
    // The index is used again after the title box is clicked, which holds because nothing in
    // between sorts or refills the grid.
    const int held = RowOf(*dialog, "HELD");
    EXPECT_EQ(dialog->AdvStringGridId->item(held, 4)->text(), "Martin");
    EXPECT_EQ(dialog->AdvStringGridId->item(held, 5)->text(), "Jean");
    EXPECT_EQ(dialog->AdvStringGridId->item(held, 2)->text(), MessageTable::Textes(75));
    EXPECT_EQ(dialog->AdvStringGridId->item(RowOf(*dialog, "FREE2"), 3)->text(),
              MessageTable::Textes(71));
    EXPECT_FALSE(HasCheckBox(*dialog, "HELD"));
    EXPECT_TRUE(HasCheckBox(*dialog, "FREE1"));

    // The title box ticks the rows that own a check box, here two of the three.
    dialog->CheckBoxTitle->click();
    EXPECT_TRUE(dialog->buttonDelete->isEnabled());
    EXPECT_EQ(dialog->TickedIds().size(), 2);
    // The held row must still have no check state at all. Even an unchecked state written by the
    // title box would make a box appear on it.
    EXPECT_FALSE(dialog->AdvStringGridId->item(held, Dialog::SelectionColumn)
                     ->data(Qt::CheckStateRole)
                     .isValid());
    // With one of the two ticks gone the title box clears, but the button stays enabled for FREE2.
    // Taking away the last tick disables it.
    SetTicked(*dialog, "FREE1", false);
    EXPECT_FALSE(dialog->CheckBoxTitle->isChecked());
    EXPECT_TRUE(dialog->buttonDelete->isEnabled());
    SetTicked(*dialog, "FREE2", false);
    EXPECT_FALSE(dialog->buttonDelete->isEnabled());
    EXPECT_FALSE(dialog->CheckBoxTitle->isChecked());
}

TEST_F(TDialogIdentifiantGestionTest, OneCreationDayListsThatDayUnderEitherDateSeparator) {
    AddIdentifier("BEFORE", 0, 0, QVariant(), 1, "2024-03-04 23:59:59");
    AddIdentifier("DAY", 0, 0, QVariant(), 1, "2024-03-05 12:00:00");
    // The filter's upper bound is the midnight that ends the chosen day, and it is included:
    // 2024-03-06 00:00:00 is listed for 5 March, while 08:00 the same morning is not.
    AddIdentifier("MIDNIGHT", 0, 0, QVariant(), 1, "2024-03-06 00:00:00");
    AddIdentifier("AFTER", 0, 0, QVariant(), 1, "2024-03-06 08:00:00");
    // A default-constructed QLocale copies the current default, which is shared by the whole
    // process. It is put back at the end so that later tests do not run under German.
    const QLocale previous;
    for (const QLocale& locale : {QLocale(QLocale::French), QLocale(QLocale::German)}) {
        // The locale is set before the dialog is built, so its date fields and its filter both
        // work under it. French dates are written with slashes, German ones with dots.
        QLocale::setDefault(locale);
        auto dialog = OpenDialog();
        dialog->CheckBoxDateFiltering->click();
        EXPECT_TRUE(dialog->DateTimePickerEnd->isVisible());
        dialog->DateTimePickerStart->setDate(QDate(2024, 3, 5));
        // Setting the start alone is enough for a one-day range, because the end follows it.
        EXPECT_EQ(dialog->DateTimePickerEnd->date(), QDate(2024, 3, 5));
        dialog->ButtonFilterApply->click();
        EXPECT_EQ(Numbers(*dialog), (QStringList{"DAY", "MIDNIGHT"}))
            << locale.name().toStdString();
        // Two of the four rows are listed; the second number still counts the rows the filter left
        // out.
        EXPECT_EQ(dialog->InfoPanel->text(), Panel(2, 4));
    }
    QLocale::setDefault(previous);
}

TEST_F(TDialogIdentifiantGestionTest, TheStartPullsTheEndAndAnEarlierEndIsReset) {
    auto dialog = OpenDialog();
    EXPECT_EQ(dialog->DateTimePickerStart->date(), QDate::currentDate());
    EXPECT_EQ(dialog->DateTimePickerEnd->date(), QDate::currentDate().addDays(1));
    dialog->DateTimePickerStart->setDate(QDate(2024, 5, 10));
    // The end was tomorrow, which is already later than 10 May 2024, and it moves all the same:
    // the pull is not just a repair of a reversed range.
    EXPECT_EQ(dialog->DateTimePickerEnd->date(), QDate(2024, 5, 10));
    dialog->DateTimePickerEnd->setDate(QDate(2024, 5, 1));
    // No calendar popup closes in this test, so its handler is called by hand. It puts 1 May back
    // to the start, 10 May, and further down leaves 12 May alone because that is not before the
    // start.
    dialog->DateTimePickerEndCloseUp();
    EXPECT_EQ(dialog->DateTimePickerEnd->date(), QDate(2024, 5, 10));
    dialog->DateTimePickerEnd->setDate(QDate(2024, 5, 12));
    dialog->DateTimePickerEndCloseUp();
    EXPECT_EQ(dialog->DateTimePickerEnd->date(), QDate(2024, 5, 12));
}

TEST_F(TDialogIdentifiantGestionTest, AnOperatorSeesOnlyHisSectorsTickedOrNot) {
    Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (2, 'Quai')");
    Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (3, 'Atelier')");
    // Sector n is bit n - 1 of the mask, so these three rows belong to sectors 1, 2 and 3. The
    // operator's 0b101 covers sectors 1 and 3 and leaves out 2, "Quai".
    AddIdentifier("S1", 0, 0, QVariant(), 0b001);
    AddIdentifier("S2", 0, 0, QVariant(), 0b010);
    AddIdentifier("S3", 0, 0, QVariant(), 0b100);
    LogIn(7, 0b101, "settings_IDs", -1);
    auto dialog = OpenDialog();
    QStringList sectors;
    for (int i = 0; i < dialog->lboxSocietes->count(); ++i)
        sectors << dialog->lboxSocietes->item(i)->text();
    EXPECT_EQ(sectors.size(), 2);
    EXPECT_FALSE(sectors.contains("Quai"));
    // While the sector box is off, the filter is the operator's whole mask and not "no filter";
    // otherwise S2 would be listed.
    EXPECT_EQ(dialog->FilterSectors(), 0b101);
    EXPECT_EQ(Numbers(*dialog), (QStringList{"S1", "S3"}));
    // The total still counts S2, although the operator cannot list it.
    EXPECT_EQ(dialog->InfoPanel->text(), Panel(2, 3));

    dialog->CheckBoxSociete->click();
    EXPECT_TRUE(dialog->lboxSocietes->isEnabled());
    dialog->lboxSocietes->findItems("Atelier", Qt::MatchExactly)
        .first()
        ->setCheckState(Qt::Unchecked);
    // Unticking "Atelier", sector 3, takes 0b100 out of 0b101. The mask follows the list at once,
    // before the filter is applied to the grid.
    EXPECT_EQ(dialog->FilterSectors(), 0b001);
    dialog->ButtonFilterApply->click();
    EXPECT_EQ(Numbers(*dialog), (QStringList{"S1"}));
}

TEST_F(TDialogIdentifiantGestionTest, AfterSortingTheDeleteRemovesExactlyTheTickedRows) {
    AddUser(2, "U2", 1, "Martin");
    const qint32 held = AddIdentifier("400", 0, 0, 2);
    // With 400 the insertion order is 400, 300, 100, 500, 200, which is neither sort order. A
    // delete that matched rows by their place at the fill would hit the wrong identifiers after
    // the sort.
    for (const char* number : {"300", "100", "500", "200"})
        AddIdentifier(number, 0, 0, QVariant());
    auto dialog = OpenDialog();
    dialog->AdvStringGridId->horizontalHeader()->setSortIndicatorShown(true);
    // A header takes its mouse events on its viewport. The point lies 5 pixels inside column 0, so
    // the sort starts from a real click and not from a call to sortItems.
    QTest::mouseClick(
        dialog->AdvStringGridId->horizontalHeader()->viewport(), Qt::LeftButton, {},
        QPoint(dialog->AdvStringGridId->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    Pump();
    QStringList shown;
    for (int r = 0; r < dialog->AdvStringGridId->rowCount(); ++r)
        shown << dialog->AdvStringGridId->item(r, 0)->text();
    // Either direction will do: the test is about rows having moved, not about which way the first
    // click sorts.
    ASSERT_TRUE(shown == (QStringList{"100", "200", "300", "400", "500"}) ||
                shown == (QStringList{"500", "400", "300", "200", "100"}))
        << shown.join(',').toStdString();
    SetTicked(*dialog, "200", true);
    SetTicked(*dialog, "500", true);
    EXPECT_TRUE(dialog->buttonDelete->isEnabled());
    sink_.Clear();
    dialog->buttonDelete->click();
    EXPECT_TRUE(sink_.Texts().isEmpty());
    // 200 and 500 are gone from the refilled grid, and the panel's total drops from 5 to 3 with
    // them.
    EXPECT_EQ(Numbers(*dialog), (QStringList{"100", "300", "400"}));
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE BDG_NUMERO IN ('200', '500')").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE BDG_ID = ?", {held}).toInt(), 1);
    EXPECT_EQ(dialog->InfoPanel->text(), Panel(3, 3));
    // The refill brings the rows back unticked, so there is nothing left to delete.
    EXPECT_FALSE(dialog->buttonDelete->isEnabled());
}

TEST_F(TDialogIdentifiantGestionTest, AFailingDeleteShowsTheErrorStopsAndRefills) {
    AddIdentifier("A", 0, 0, QVariant());
    const qint32 kept = AddIdentifier("B", 0, 0, QVariant());
    AddIdentifier("C", 0, 0, QVariant());
    // From here on the delete of B fails, as the results below show.
    KeepIdentifier(kept);
    auto dialog = OpenDialog();
    // The sort fixes the order in which the ticked rows are deleted: A, then B, then C. The
    // expected result depends on it.
    dialog->AdvStringGridId->sortItems(0, Qt::AscendingOrder);
    dialog->CheckBoxTitle->click();
    sink_.Clear();
    dialog->buttonDelete->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(6)});
    // A was deleted before the failure and stays deleted, B was refused, and C was ticked but not
    // reached. That is also why a single error is shown.
    EXPECT_EQ(Numbers(*dialog), (QStringList{"B", "C"}));
    EXPECT_EQ(dialog->InfoPanel->text(), Panel(2, 2));
    EXPECT_FALSE(dialog->CheckBoxTitle->isChecked());
}

TEST_F(TDialogIdentifiantGestionTest, AnIdentifierGivenToAUserSinceTheFillIsKeptAndNamed) {
    AddUser(2, "U2", 1, "Martin");
    AddIdentifier("A", 0, 0, QVariant());
    const qint32 given = AddIdentifier("B", 0, 0, QVariant());
    AddIdentifier("C", 0, 0, QVariant());
    // Held by a user row that is gone: free to delete.
    AddIdentifier("D", 0, 0, 9);
    auto dialog = OpenDialog();
    EXPECT_TRUE(HasCheckBox(*dialog, "D"));
    dialog->CheckBoxTitle->click();
    // B is still free here, so it is ticked along with A, C and D. The update below must come
    // after this point to make the tick stale.
    ASSERT_EQ(dialog->TickedIds().size(), 4);
    // Another workstation gives B to user 2 meanwhile.
    Exec("UPDATE T_BADGES_BDG SET UTI_ID = 2 WHERE BDG_ID = ?", {given});
    sink_.Clear();
    dialog->buttonDelete->click();
    // The grid still shows B as free, so the owner has to be looked up in the database when the
    // delete runs.
    EXPECT_EQ(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {given}).toInt(), 2);
    // Unlike a failing delete, a kept identifier does not stop the others: A, C and D are all
    // removed.
    EXPECT_EQ(Numbers(*dialog), QStringList{"B"});
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(sink_.Texts(), QStringList{Dialog::KeptText(QStringList{"B"})});
    EXPECT_TRUE(Dialog::KeptText(QStringList{"B"}).endsWith("\nB"));
    // The refill after the delete picks up the new holder, whom the grid did not know before.
    EXPECT_EQ(dialog->AdvStringGridId->item(0, 4)->text(), "Martin");
}

TEST_F(TDialogIdentifiantGestionTest, TheListsManageCommandOpensTheDialogAndReloads) {
    AddIdentifier("A", 0, 0, QVariant());
    auto* list = Open<TfrmBadges>();
    // gestionExecute runs the dialog modally and returns once it is closed, so the steps are
    // queued beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(0, home_.get(), [this] {
        QWidget* modal = nullptr;
        // The timer may fire before the dialog is the active modal window, hence the wait of up to
        // 5 seconds. The lambda stores the widget and its null test ends the wait.
        EXPECT_TRUE(QTest::qWaitFor(
            [&modal] { return (modal = QApplication::activeModalWidget()); }, 5000));
        auto* dialog = qobject_cast<Dialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Numbers(*dialog), QStringList{"A"});
        dialog->CheckBoxTitle->click();
        dialog->buttonDelete->click();
        // Closing ends the modal loop and lets gestionExecute go on.
        dialog->buttonClose->click();
    });
    list->gestionExecute();
    // A was deleted in the dialog, not in the list, so the list is empty only if it has read the
    // database again.
    EXPECT_TRUE(list->Identifiers().isEmpty());
}

} // namespace
} // namespace tess::test
