// The bulk enrolment dialog on a real site database: typed, random and batch entries in the
// pending grid, the delete ticks, numbers read by an enroller by mode, the capacity, the sector
// mask, the save in one transaction, and the settings.
#include "workstation/users/TdlgBadgeEnrolement.h"
#include "common/texts/MessageTable.h"
#include "tests/enrolment/EnrolmentDialogFixture.h"
#include "workstation/users/CollapsiblePanel.h"
#include "workstation/users/EnrolmentSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>

using namespace tess;
using tess::test::EnrolmentDialogFixture;
using Dialog = tess::TdlgBadgeEnrolement;

namespace {

// Exercises the bulk dialog, where entries first gather in a pending grid and reach T_BADGES_BDG
// when btnValider is clicked. Typed, batch, random and enroller pages feed that same grid, and the
// helpers below fill it, read it back as text or tick its rows for deletion. The save is all or
// nothing: a capacity refusal or a failed insertion leaves the table as it was and the grid open,
// so a test can remove the offending row and save again. Sectors, logins and existing rows are
// prepared before the dialog opens.
class TdlgBadgeEnrolementTest : public EnrolmentDialogFixture {
protected:
    // No user is passed, unlike in the single dialog, because these identifiers are saved without
    // a holder. The fixture members given as raw pointers must outlive the returned dialog.
    std::unique_ptr<Dialog> Open() {
        Dialog::Seams seams;
        seams.random = &random_;
        auto dialog = std::make_unique<Dialog>(home_.get(), session_.get(), context_, seams);
        dialog->show();
        Pump();
        return dialog;
    }

    // click() has no effect on a disabled button, so a number that leaves btnAjouteBadge disabled
    // would add no row and raise no text.
    static void Typed(Dialog& dialog, const QString& number) {
        dialog.edBadge->setText(number);
        dialog.btnAjouteBadge->click();
    }
    // Selects the batch page first, so a test may call this from another page. The start is passed
    // as text because its width counts: "0098" with 3 gives 0098, 0099 and 0100.
    static void Batch(Dialog& dialog, const QString& first, const QString& count) {
        dialog.RadioButton_tsLot->click();
        dialog.edPremier->setText(first);
        dialog.edNombre->setText(count);
        dialog.btnAjouteLot->click();
    }
    // Flattens a row to "number type", for instance "1234 Badge", so one comparison covers
    // content, order and row count. The delete tick is left out and checked separately.
    static QStringList Grid(const Dialog& dialog) {
        QStringList rows;
        for (int row = 0; row < dialog.AdvStringGrid1->rowCount(); ++row)
            rows << dialog.AdvStringGrid1->item(row, Dialog::colNumber)->text() + ' ' +
                        dialog.AdvStringGrid1->item(row, Dialog::colType)->text();
        return rows;
    }
    // Sets the tick without deleting; the row goes when btnSupprimer is clicked, so row numbers
    // stay valid while several are being ticked.
    static void Tick(Dialog& dialog, int row) {
        dialog.AdvStringGrid1->item(row, Dialog::colDelete)->setCheckState(Qt::Checked);
    }
};

TEST_F(TdlgBadgeEnrolementTest, EntriesOfEveryPageGoToTheGridAndTheTicksDeleteThem) {
    auto dialog = Open();
    EXPECT_EQ(dialog->PageControl_Identifiant->currentWidget(), dialog->tsParBadge);
    EXPECT_FALSE(dialog->btnValider->isVisible());
    EXPECT_FALSE(dialog->btnAjouteBadge->isEnabled());
    EXPECT_FALSE(dialog->btnAjouteLot->isEnabled());
    EXPECT_TRUE(dialog->btnAjouteAuto->isEnabled());

    Typed(*dialog, "1234");
    EXPECT_EQ(dialog->edBadge->text(), "");
    dialog->grpType->button(1)->click();
    Typed(*dialog, "1234");
    EXPECT_TRUE(sink_.Texts().isEmpty());
    // The grid itself counts for duplicates: nothing is saved yet, but "1234" as Code is already
    // pending. The earlier pair passed because the types differed.
    Typed(*dialog, "1234");
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(85)});
    dialog->CheckBox_tsSaisie_lg->click();
    dialog->edLongueurBadge_tsSaisie->setValue(6);
    Typed(*dialog, "12345");
    Batch(*dialog, "0098", "3");
    EXPECT_EQ(dialog->PageControl_Identifiant->currentWidget(), dialog->tsParLot);
    dialog->RadioButton_tsAuto->click();
    dialog->edLongueurBadge->setValue(5);
    dialog->btnAjouteAuto->click();
    // Two accepted typed entries, one padded to six characters, three from the batch and one
    // random make 7. The refused duplicate adds none.
    ASSERT_EQ(dialog->AdvStringGrid1->rowCount(), 7);
    EXPECT_EQ(dialog->AdvStringGrid1->item(6, 0)->text().size(), 5);
    // The random number in row 6 has no predictable text, so only the first six rows are compared.
    // The batch rows are Badge although the typed page is set to Code, as the batch page has its
    // own type group.
    EXPECT_EQ(Grid(*dialog).mid(0, 6), (QStringList{"1234 Badge", "1234 Code", "012345 Code",
                                                    "0098 Badge", "0099 Badge", "0100 Badge"}));
    EXPECT_TRUE(dialog->btnValider->isVisible());
    EXPECT_TRUE(dialog->btnSupprimer->isVisible());

    // Rows 1 and 4 are "1234 Code" and "0099 Badge". Deleting by ascending index without allowing
    // for the shift would remove "0100 Badge" in place of the second.
    Tick(*dialog, 1);
    Tick(*dialog, 4);
    dialog->btnSupprimer->click();
    ASSERT_EQ(dialog->AdvStringGrid1->rowCount(), 5);
    EXPECT_EQ(Grid(*dialog).mid(0, 4),
              (QStringList{"1234 Badge", "012345 Code", "0098 Badge", "0100 Badge"}));
    // Rows that move up must not take over the tick of a deleted row, or the next deletion would
    // remove them too.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(dialog->AdvStringGrid1->item(row, 2)->checkState(), Qt::Unchecked);
    for (int row = 0; row < 5; ++row)
        Tick(*dialog, row);
    dialog->btnSupprimer->click();
    EXPECT_EQ(dialog->AdvStringGrid1->rowCount(), 0);
    EXPECT_FALSE(dialog->btnValider->isVisible());
    EXPECT_FALSE(dialog->btnSupprimer->isVisible());
}

TEST_F(TdlgBadgeEnrolementTest, BatchRefusalsAndItsIncompleteNotice) {
    Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE) VALUES ('0006', 0)");
    auto dialog = Open();
    dialog->CheckBox_tsLot_lg->click();
    dialog->edLongueurBadge_tsLot->setValue(8);
    // With a length of 8 ticked, the seven-character start is refused and not padded, unlike a
    // typed number. The whole batch is dropped.
    Batch(*dialog, "1234567", "3");
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(89)});
    EXPECT_EQ(dialog->AdvStringGrid1->rowCount(), 0);
    // This second click unticks the length, so the four-character start below is acceptable.
    dialog->CheckBox_tsLot_lg->click();
    sink_.Clear();
    Batch(*dialog, "0005", "3");
    // 0006 exists in the database with the same type, so it is skipped and not replaced by 0008: a
    // batch of 3 yields two rows, and text 87 reports the gap.
    EXPECT_EQ(Grid(*dialog), (QStringList{"0005 Badge", "0007 Badge"}));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(87)});
    EXPECT_TRUE(dialog->btnAjouteLot->isEnabled());
}

TEST_F(TdlgBadgeEnrolementTest, EnrollerNumbersGoWhereTheModeSays) {
    auto dialog = Open();
    auto& logic = dialog->Enroller().Logic();
    emit logic.NumberRead("11112222");
    EXPECT_EQ(dialog->edBadge->text(), "11112222");
    EXPECT_TRUE(dialog->btnAjouteBadge->isEnabled());
    dialog->RadioButton_tsLot->click();
    emit logic.NumberRead("3333");
    EXPECT_EQ(dialog->edPremier->text(), "3333");
    dialog->RadioButton_tsAuto->click();
    // In random mode a read number is ignored. "4444" appears neither in the grid nor among the
    // texts checked at the end.
    emit logic.NumberRead("4444");
    dialog->RadioButton_tsEnroleur->click();
    EXPECT_EQ(dialog->PageControl_Identifiant->currentWidget(), dialog->tsEnroleur);
    dialog->grpType->button(2)->setChecked(true); // the typed-entry page's type applies
    // The first reading goes straight into the grid without a click, the second is a duplicate
    // (85) and the three-character one is refused for its length (89).
    emit logic.NumberRead("5555");
    emit logic.NumberRead("5555");
    emit logic.NumberRead("123");
    EXPECT_EQ(Grid(*dialog), QStringList{"5555 Autre"});
    EXPECT_EQ(sink_.Texts(), (QStringList{MessageTable::Textes(85), MessageTable::Textes(89)}));
}

TEST_F(TdlgBadgeEnrolementTest, SaveInsertsFreeIdentifiersWithTheMaskOfTheListedSectors) {
    AddSector(2, "Secteur 2");
    AddSector(3, "Secteur 3");
    auto dialog = Open();
    ASSERT_EQ(dialog->lboxSocietes->count(), 3);
    // Sectors start unticked here, whereas the single dialog starts with them ticked.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog->lboxSocietes->item(i)->checkState(), Qt::Unchecked);
    dialog->lboxSocietes->item(1)->setCheckState(Qt::Checked);
    Batch(*dialog, "0098", "3");
    dialog->btnValider->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Count("T_BADGES_BDG"), 3);
    for (const char* number : {"0098", "0099", "0100"}) {
        // 4294967290 is 0xFFFFFFFA: bit 1 is set for the ticked sector 2, bits 0 and 2 are clear
        // for sectors 1 and 3, and the bits of unlisted sectors stay set.
        EXPECT_EQ(Column("BDG_SOCIETES", number, 0).toLongLong(), 4294967290LL) << number;
        // The holder must be NULL, which is what makes the identifier free.
        EXPECT_TRUE(Column("UTI_ID", number, 0).isNull());
        EXPECT_EQ(Column("BDG_STATUT", number, 0).toInt(), 0);
    }
}

TEST_F(TdlgBadgeEnrolementTest, ARestrictedOperatorEnrolsOnlyInsideHisOwnSectors) {
    AddSector(2, "Secteur 2");
    AddSector(3, "Secteur 3");
    // Sectors 2 and 5 (5 not created yet): he sees sector 2 only.
    LogIn(2, 0b10010);
    auto dialog = Open();
    ASSERT_EQ(dialog->lboxSocietes->count(), 1);
    dialog->lboxSocietes->item(0)->setCheckState(Qt::Checked);
    Typed(*dialog, "4242");
    dialog->btnValider->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Sector 2 ticked, his unlisted sector 5 kept; no sector of anyone else.
    EXPECT_EQ(Column("BDG_SOCIETES", "4242", 0).toLongLong(), 0b10010);
}

TEST_F(TdlgBadgeEnrolementTest, FivePlacesLeftRefuseSixAndSaveFive) {
    AddActiveIdentifiers(19995);
    auto dialog = Open();
    EXPECT_EQ(dialog->ActiveIdentifierCount(), 19995);
    // 19995 + 6 = 20001 exceeds the limit of 20000, so the whole list is refused and not cut to
    // the five that would fit. Without row 5 the total is exactly 20000, which is accepted.
    Batch(*dialog, "0001", "6");
    dialog->btnValider->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(88)});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Count("T_BADGES_BDG"), 19995);
    Tick(*dialog, 5);
    dialog->btnSupprimer->click();
    dialog->btnValider->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Count("T_BADGES_BDG"), 20000);
}

TEST_F(TdlgBadgeEnrolementTest, FailingInsertLeavesNothingInsertedAndTheListOpen) {
    RefuseInsertionsOf("0100");
    auto dialog = Open();
    Batch(*dialog, "0098", "4");
    dialog->btnValider->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    EXPECT_TRUE(dialog->isVisible());
    // 0098 and 0099 come before the refused 0100, so a count of 0 shows that their insertions were
    // undone with it.
    EXPECT_EQ(Count("T_BADGES_BDG"), 0);
    EXPECT_EQ(dialog->AdvStringGrid1->rowCount(), 4);
    // Row 2 is 0100, the number the database refuses; the other three can then be saved.
    Tick(*dialog, 2);
    dialog->btnSupprimer->click();
    dialog->btnValider->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Count("T_BADGES_BDG"), 3);
}

TEST_F(TdlgBadgeEnrolementTest, SettingsComeBackAtTheNextOpeningAndDefaultsWhenMissing) {
    auto dialog = Open();
    EXPECT_TRUE(dialog->RadioButton_tsSaisie->isChecked());
    EXPECT_EQ(dialog->grpType->checkedId(), 0);
    EXPECT_EQ(dialog->edLongueurBadge_tsSaisie->value(), 13);
    EXPECT_TRUE(dialog->Enroller().RadioButton_Enrol_Bureau->isChecked());

    dialog->RadioButton_tsLot->click();
    dialog->grpTypeLot->button(1)->click();
    dialog->CheckBox_tsLot_lg->click();
    dialog->edLongueurBadge_tsLot->setValue(9);
    // This length belongs to the random page, which is not showing, and the enroller page's is set
    // the same way below. Settings of hidden pages must be stored as well.
    dialog->edLongueurBadge->setValue(5);
    dialog->CheckBox_tsEnroleur_lg->click();
    dialog->edLongueurBadge_tsEnroleur->setValue(10);
    dialog->CategoryPanelMode->SetCollapsed(true);
    // Closing without saving still stores the settings.
    dialog->reject();
    // The mode is kept as one 0 or 1 value per radio button, so choosing the batch has to reset
    // the typed-entry value as well as set its own.
    EXPECT_EQ(EnrolmentSettings::Read(EnrolmentSettings::BulkPanelsKey, "Mode lot"), 1);
    EXPECT_EQ(EnrolmentSettings::Read(EnrolmentSettings::BulkPanelsKey, "Mode saisie"), 0);
    EXPECT_EQ(EnrolmentSettings::Read(EnrolmentSettings::BulkPagesKey, "Lot longueur"), 9);

    auto again = Open();
    EXPECT_TRUE(again->RadioButton_tsLot->isChecked());
    EXPECT_EQ(again->PageControl_Identifiant->currentWidget(), again->tsParLot);
    EXPECT_EQ(again->grpTypeLot->checkedId(), 1);
    EXPECT_TRUE(again->CheckBox_tsLot_lg->isChecked());
    EXPECT_TRUE(again->edLongueurBadge_tsLot->isVisible());
    EXPECT_EQ(again->edLongueurBadge_tsLot->value(), 9);
    EXPECT_EQ(again->edLongueurBadge->value(), 5);
    EXPECT_TRUE(again->CheckBox_tsEnroleur_lg->isChecked());
    EXPECT_EQ(again->edLongueurBadge_tsEnroleur->value(), 10);
    EXPECT_TRUE(again->CategoryPanelMode->IsCollapsed());
    // The panel left alone stays open, which shows that the collapsed state is kept per panel.
    EXPECT_FALSE(again->CategoryPanelSecteurs->IsCollapsed());
}

} // namespace
