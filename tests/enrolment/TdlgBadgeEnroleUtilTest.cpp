// The one-identifier enrolment dialog on a real site database: the number saved already held
// by the user with the sectors of the list, the length tick, "Autre" and its detail, the
// capacity and the retry, a refused insertion, the enroller's number and the settings.
#include "workstation/users/TdlgBadgeEnroleUtil.h"
#include "common/texts/MessageTable.h"
#include "tests/enrolment/EnrolmentDialogFixture.h"
#include "workstation/users/CollapsiblePanel.h"
#include "workstation/users/EnrolmentSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

using namespace tess;
using tess::test::EnrolmentDialogFixture;
using Dialog = tess::TdlgBadgeEnroleUtil;

namespace {

// Drives the single-identifier dialog the way an operator would, setting widgets and clicking
// buttons, then reads the outcome in three places: the dialog's result, the texts gathered by the
// sink and the rows of T_BADGES_BDG. The fixture supplies the database, the session, the random
// source and the sink, so a test prepares its sectors, login or existing rows first and opens the
// dialog afterwards. A successful save closes the dialog as Accepted, while a refusal adds a
// numbered text and leaves it open for another attempt in the same test.
constexpr qint32 kUser = 1;

class TdlgBadgeEnroleUtilTest : public EnrolmentDialogFixture {
protected:
    // The dialog receives raw pointers to fixture members, so it has to be destroyed before them;
    // a local unique_ptr in the test body ensures that. It is really shown because isVisible() on
    // a child widget is false while its window is hidden, which would make the visibility checks
    // below meaningless.
    std::unique_ptr<Dialog> Open() {
        Dialog::Seams seams;
        seams.random = &random_;
        auto dialog = std::make_unique<Dialog>(home_.get(), session_.get(), context_, kUser, seams);
        dialog->show();
        Pump();
        return dialog;
    }

    // Clicks the button instead of setting the checked state, so handlers of clicked() run as
    // well. The group returns null for an id it does not hold; the tests pass 1 and 2, with 0 as
    // the initial choice.
    static void Type(Dialog& dialog, int type) { dialog.grpTypeButtons->button(type)->click(); }
    // click() works on a hidden button and does nothing on a disabled one, so saving through this
    // helper says nothing about whether btnValider was visible.
    static void Save(Dialog& dialog, const QString& number) {
        dialog.edBadge->setText(number);
        dialog.btnValider->click();
    }
};

TEST_F(TdlgBadgeEnroleUtilTest, SavedIdentifierIsHeldByTheUserWithTheTickedSectors) {
    AddSector(2, "Secteur 2");
    AddSector(3, "Secteur 3");
    auto dialog = Open();
    ASSERT_EQ(dialog->lboxSocietes->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog->lboxSocietes->item(i)->checkState(), Qt::Checked);
    EXPECT_FALSE(dialog->btnValider->isVisible());
    // Item 1 is sector 2, since the list starts with the sector the fixture already has.
    dialog->lboxSocietes->item(1)->setCheckState(Qt::Unchecked);

    // Three characters are too few to bring up the save button, whereas the four of "4444" are
    // saved in a later test.
    dialog->edBadge->setText("123");
    EXPECT_FALSE(dialog->btnValider->isVisible());
    Save(*dialog, "12345678");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(sink_.Texts().isEmpty()) << sink_.Texts().join('\n').toStdString();
    EXPECT_EQ(dialog->IdentifierDetail(), "");
    EXPECT_EQ(Column("UTI_ID", "12345678", 0).toInt(), kUser);
    EXPECT_EQ(Column("BDG_STATUT", "12345678", 0).toInt(), 0);
    // Sector n is bit n-1. 4294967293 is 0xFFFFFFFD: bit 1 is clear for the unticked sector 2, and
    // the bits of sectors not in the list, 4 to 32, stay set.
    EXPECT_EQ(Column("BDG_SOCIETES", "12345678", 0).toLongLong(), 4294967293LL);
}

TEST_F(TdlgBadgeEnroleUtilTest, ARestrictedOperatorGivesNoSectorOutsideHisOwn) {
    AddSector(2, "Secteur 2");
    AddSector(3, "Secteur 3");
    // Sectors 1 and 2: every one he sees stays ticked.
    LogIn(2, 0b11);
    auto dialog = Open();
    ASSERT_EQ(dialog->lboxSocietes->count(), 2);
    Save(*dialog, "12345678");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Column("UTI_ID", "12345678", 0).toInt(), kUser);
    // Bits outside the operator's own mask are dropped here, unlike the unrestricted save above,
    // which keeps the high bits set.
    EXPECT_EQ(Column("BDG_SOCIETES", "12345678", 0).toLongLong(), 0b11);
}

TEST_F(TdlgBadgeEnroleUtilTest, OtherShowsItsDetailClearsTheNumberAndReturnsTheDetail) {
    auto dialog = Open();
    dialog->edBadge->setText("4444");
    EXPECT_FALSE(dialog->edAutre->isVisible());
    Type(*dialog, 2);
    EXPECT_TRUE(dialog->edAutre->isVisible());
    EXPECT_TRUE(dialog->LabelAutre->isVisible());
    EXPECT_EQ(dialog->LabelAutre->text(), QString::fromUtf8("Entrez le détail :"));
    // Switching type empties the number, so the number has to be entered after the type is chosen,
    // as Save does below.
    EXPECT_EQ(dialog->edBadge->text(), "");
    dialog->edAutre->setText("Casier 12");
    Save(*dialog, "4444");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->IdentifierDetail(), "Casier 12");
    // The last argument is the type: the row is looked up by number and type together.
    EXPECT_EQ(Column("UTI_ID", "4444", 2).toInt(), kUser);
}

TEST_F(TdlgBadgeEnroleUtilTest, TickedLengthPadsAndNeverShortens) {
    auto dialog = Open();
    dialog->CheckBox_tsSaisie_lg->click();
    EXPECT_TRUE(dialog->edLongueurBadge->isVisible());
    dialog->edLongueurBadge->setValue(8);
    // Nine characters against a length of 8 is refused with text 89 and not cut. "1234" is then
    // filled with four zeros on the left and stored as "00001234".
    Save(*dialog, "123456789");
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(89)});
    EXPECT_TRUE(dialog->isVisible());
    Save(*dialog, "1234");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Column("UTI_ID", "00001234", 0).toInt(), kUser);
    // A single row shows that the refused nine-character number was not stored in any form.
    EXPECT_EQ(Count("T_BADGES_BDG"), 1);
}

// Uniqueness covers the pair of number and type: "5555" is taken for type 0 and still free for
// type 1.
TEST_F(TdlgBadgeEnroleUtilTest, ExistingNumberOfTheTypeIsRefusedAndAnotherTypeIsNot) {
    Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE) VALUES ('5555', 0)");
    auto dialog = Open();
    Save(*dialog, "5555");
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(85)});
    EXPECT_TRUE(dialog->isVisible());
    Type(*dialog, 1);
    Save(*dialog, "5555");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Column("UTI_ID", "5555", 1).toInt(), kUser);
}

TEST_F(TdlgBadgeEnroleUtilTest, FullSiteRefusesWith88AndTheRetryWith85) {
    AddActiveIdentifiers(20000);
    auto dialog = Open();
    EXPECT_EQ(dialog->ActiveIdentifierCount(), 20000);
    Save(*dialog, "777777");
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(88)});
    Save(*dialog, "777777");
    // The sink keeps earlier texts, so last() isolates the answer to the second attempt. The
    // unchanged row count below shows that neither attempt wrote anything.
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(85));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Count("T_BADGES_BDG"), 20000);
}

TEST_F(TdlgBadgeEnroleUtilTest, RefusedInsertionShowsTheWriteErrorKeepsTheDialogAndStoresNothing) {
    RefuseInsertionsOf("6666");
    auto dialog = Open();
    Save(*dialog, "6666");
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Count("T_BADGES_BDG"), 0);
    // A failed write must not block the dialog: another number goes through in the same window,
    // and the count of 1 confirms that "6666" left no row behind.
    Save(*dialog, "6667");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Count("T_BADGES_BDG"), 1);
}

TEST_F(TdlgBadgeEnroleUtilTest, RandomNumberAndEnrollerNumberFillTheNumberField) {
    auto dialog = Open();
    dialog->btnAjouteAuto->click();
    // 13 matches the default length that the settings test expects when nothing is stored.
    EXPECT_EQ(dialog->edBadge->text().size(), 13);
    EXPECT_TRUE(dialog->btnValider->isVisible());
    EXPECT_TRUE(dialog->btnSupprimer->isVisible());
    dialog->btnSupprimer->click();
    EXPECT_EQ(dialog->edBadge->text(), "");
    EXPECT_FALSE(dialog->btnValider->isVisible());
    // Emitting the signal directly stands for a badge being read, so no device is needed. The
    // leading zeros must survive, which requires the number to be handled as text.
    emit dialog->Enroller().Logic().NumberRead("0000000000255");
    EXPECT_EQ(dialog->edBadge->text(), "0000000000255");
    EXPECT_TRUE(dialog->btnValider->isVisible());
    EXPECT_EQ(dialog->Enroller().Label_tsEnroleur->text(), QString::fromUtf8("Enrôleur bureau"));
}

TEST_F(TdlgBadgeEnroleUtilTest, SettingsComeBackAtTheNextOpeningAndDefaultsWhenMissing) {
    auto dialog = Open();
    EXPECT_EQ(dialog->ChosenType(), 0);
    EXPECT_FALSE(dialog->CheckBox_tsSaisie_lg->isChecked());
    EXPECT_EQ(dialog->edLongueurBadge->value(), 13);
    EXPECT_TRUE(dialog->Enroller().RadioButton_Enrol_Bureau->isChecked());
    EXPECT_FALSE(dialog->CategoryPanelSecteurs->IsCollapsed());

    Type(*dialog, 2);
    dialog->CheckBox_tsSaisie_lg->click();
    dialog->edLongueurBadge->setValue(8);
    dialog->CategoryPanelSecteurs->SetCollapsed(true);
    dialog->Enroller().CheckBoxEnroleurInterne->click();
    dialog->Enroller().ComboBoxEnroleurInterne->setCurrentIndex(3);
    // Cancelling stores the settings too, though the dialog ends as Rejected and no identifier is
    // saved.
    dialog->btnAnnuler->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    const QString& pages = EnrolmentSettings::SinglePagesKey;
    const QString& panels = EnrolmentSettings::SinglePanelsKey;
    EXPECT_EQ(EnrolmentSettings::Read(pages, "Saisie type"), 2);
    EXPECT_EQ(EnrolmentSettings::Read(pages, "Saisie longueur"), 8);
    EXPECT_EQ(EnrolmentSettings::Read(panels, "Enroleur bureau format"), 3);
    EXPECT_EQ(EnrolmentSettings::Read(panels, "Enroleur numero"), -1);
    EXPECT_EQ(EnrolmentSettings::Read(panels, "Enroleur lecteur"), 0);

    // A second dialog object can get these values from the stored settings alone, as the first one
    // shares no widget with it. The detail field and the length field must also reappear, because
    // their visibility follows the restored type and tick.
    auto again = Open();
    EXPECT_EQ(again->ChosenType(), 2);
    EXPECT_TRUE(again->edAutre->isVisible());
    EXPECT_TRUE(again->CheckBox_tsSaisie_lg->isChecked());
    EXPECT_TRUE(again->edLongueurBadge->isVisible());
    EXPECT_EQ(again->edLongueurBadge->value(), 8);
    EXPECT_TRUE(again->CategoryPanelSecteurs->IsCollapsed());
    EXPECT_TRUE(again->Enroller().CheckBoxEnroleurInterne->isChecked());
    EXPECT_TRUE(again->Enroller().ComboBoxEnroleurInterne->isVisible());
    EXPECT_EQ(again->Enroller().ComboBoxEnroleurInterne->currentIndex(), 3);
    EXPECT_TRUE(again->Enroller().RadioButton_Enrol_Bureau->isChecked());
}

} // namespace
