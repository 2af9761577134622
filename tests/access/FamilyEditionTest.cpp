// The family editor on a real site database: a new family and family 0, the two profiles as
// shown and saved (the dependent columns, the checks in page order, unlisted records), the
// family record with its index, the full table, the restricted operator and the view dialogs.
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/access/AccessTestHelpers.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/TfrmFamilleEditionM.h"
#include "workstation/access/TfrmGroupeLecteursEdition.h"
#include "workstation/core/Rights.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace tess::test {
namespace {

// Rights key under which the restricted operator is given RightModify. Operator 2 needs it for
// btnValider to be enabled at all, so that the sector rules alone decide the read-only case.
const QString kKey = QStringLiteral("settings_families");

// The shared site has two sectors, and sector columns hold a bit mask: 1 is the first sector, 2
// the second and 3 both. SetUp stores the readers, reader groups, lift group and schedules that a
// family can refer to. A test then writes a family straight into the table, opens it with Show,
// changes widgets, and calls Save. The outcome is read back with Column and from the messages
// caught by sink_.
class FamilyEditionTest : public AccessFixture {
protected:
    using Editor = TfrmFamilleEditionM;

    // Numbers with gaps (4, 6, 8 for reader groups, 5 for the lift group, 7 and 9 for schedules)
    // keep an id from being mistaken for a position in a list.
    void SetUp() override {
        AccessFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the check here stops
        // before rows are written to a site that was not set up.
        ASSERT_FALSE(HasFatalFailure());
        Exec("INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (2, 'Parking', 'O')");
        // Reader 3 alone belongs to sector 2. That is what later hides the group "Parking" from an
        // operator limited to sector 1.
        for (const qint32 reader : {1, 2, 3})
            Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, SOCIETE)"
                 " VALUES (?, 1, 1, ?, ?)",
                 {reader, QStringLiteral("Lecteur %1").arg(reader), reader == 3 ? 2 : 1});
        AddReaderGroup(4, "Hall", 1);
        AddReaderGroup(6, "Quais", 2);
        AddReaderGroup(8, "Parking", 3);
        Exec("INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE, GRA_SOCIETE)"
             " VALUES (5, 'Tour', 1)");
        Exec("INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID, GRS_ID) VALUES (5, 1, 0)");
        AddSchedule(7, "Bureaux", 1);
        AddSchedule(9, "Parking", 2);
    }
    // Gives the group a single member reader. The group's own sector mask is 1 in each case, so
    // groups 4, 6 and 8 differ in sector only through their reader.
    void AddReaderGroup(qint32 id, const QString& label, qint32 reader) {
        Exec("INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE, GRL_VALIDE, GRL_SOCIETE)"
             " VALUES (?, ?, 'O', 1)",
             {id, label});
        Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT, HRU_ID) VALUES (?, ?, 0)", {id, reader});
    }
    // The mask decides who sees the schedule: 7 has mask 1 and 9 has mask 2, so an operator of
    // sector 1 is offered 7 but not 9.
    void AddSchedule(qint32 id, const QString& label, qint64 mask) {
        // Frees the number first, so the insert works whether or not the site already has a
        // schedule with this id.
        Exec("DELETE FROM T_HORAIRES_UTILISATEURS_HRU WHERE HRU_ID = ?", {id});
        Exec("INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE, HRU_SOCIETE)"
             " VALUES (?, ?, ?)",
             {id, label, mask});
    }
    // Stores a fresh family under `id`. The text in `columns` is the SET list of an UPDATE,
    // spliced in as it stands, and `values` binds the placeholders it may contain. This allows
    // states the editor would not save itself, such as a reference to a group that does not exist.
    void AddFamily(qint32 id, const QString& columns = QString(), const QVariantList& values = {},
                   qint64 mask = 1) {
        // Replacing the row lets a loop reuse one number: the check cases store family 3 six
        // times, each time without the columns of the case before.
        Exec("DELETE FROM T_FAMILLES_FAM WHERE FAM_ID = ?", {id});
        Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_SOCIETE) VALUES (?, ?, ?)",
             {id, QStringLiteral("Famille %1").arg(id), mask});
        if (!columns.isEmpty())
            Exec(QStringLiteral("UPDATE T_FAMILLES_FAM SET %1 WHERE FAM_ID = %2")
                     .arg(columns)
                     .arg(id),
                 values);
    }
    // A column name cannot be bound as a parameter, so it is put into the statement text; the id
    // is bound.
    QVariant Column(qint32 id, const QString& column) {
        return Scalar(QStringLiteral("SELECT %1 FROM T_FAMILLES_FAM WHERE FAM_ID = ?").arg(column),
                      {id});
    }
    // Passing -1 asks for a new family, any other id opens that record. The pointer returned is a
    // plain one, so an editor that closes itself while being shown needs a QPointer instead.
    Editor* Show(qint32 id) {
        auto* editor = new Editor(&owner_, session_.get(), id, context_);
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    // The editor sits inside a window placed in the area, and closing acts on that parent, so the
    // parent's state is the one examined. A null editor counts as closed.
    static bool IsOpen(QWidget* editor) { return editor && !editor->parentWidget()->isHidden(); }
    // Index -1 means that nothing is selected and gives an empty string, whatever text an editable
    // list might still display.
    static QString Selected(const QComboBox* list) {
        return list->currentIndex() < 0 ? QString() : list->currentText();
    }
    // Returns true when the window has closed, which is how an accepted save shows itself; a
    // refused one leaves it open. Messages are cleared first, so sink_.Texts() afterwards holds
    // only what this save reported.
    bool Save(Editor* editor) {
        sink_.Clear();
        editor->btnValider->click();
        Pump();
        return !IsOpen(editor);
    }

    RecordingOwner owner_;
};

TEST_F(FamilyEditionTest, ANewFamilyHasItsNumberEverySectorAndTheDefaultProfiles) {
    // With family 0 as the only record, the new one gets number 1, and its label is built from
    // that number.
    auto* editor = Show(-1);
    ASSERT_TRUE(IsOpen(editor));
    EXPECT_EQ(editor->RecordId(), 1);
    EXPECT_EQ(editor->edLibelle->text(), "Famille 1");
    EXPECT_EQ(editor->LabelNum->text(), QString::fromUtf8("Famille N° 1"));
    EXPECT_FALSE(editor->grpValidation->isHidden());
    EXPECT_TRUE(editor->rbtnOui->isChecked());
    ASSERT_EQ(editor->lboxSocietes->count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(editor->lboxSocietes->item(i)->checkState(), Qt::Checked);
    EXPECT_EQ(editor->PageControl1->currentIndex(), 0);
    // Both profiles must start alike. The tests use isHidden because the crisis page lies on an
    // unselected tab, where isVisible would be false for every widget and prove nothing.
    for (FamilyProfilePage* page : {editor->Standard(), editor->Crisis()}) {
        EXPECT_EQ(page->cbRestriction->currentText(), "Aucune");
        EXPECT_EQ(page->cbLecteurs->currentText(), "Tous les lecteurs");
        EXPECT_EQ(page->cbModeAscenseur->currentText(), "Aucun");
        EXPECT_TRUE(page->grpLecteurs->isHidden());
        EXPECT_TRUE(page->cbRestrictionHoraire->isHidden());
        EXPECT_TRUE(page->cbAscenseur->isHidden());
        // The lists in their order, ids as item data, "Aucun" first in the additional list.
        EXPECT_EQ(page->cbGrpLecteursPrincipal->count(), 3);
        // The "Aucun" entry moves the real groups down by one, so group 4 is at index 1 here. The
        // main list has three entries for three groups and therefore no such entry.
        EXPECT_EQ(page->cbGrpLecteursAdditionnel->itemText(0), MessageTable::Textes(25));
        EXPECT_EQ(page->cbGrpLecteursAdditionnel->itemData(1).toInt(), 4);
        EXPECT_EQ(page->cbRestrictionHoraire->itemData(0).toInt(), 7);
        EXPECT_EQ(page->cbAscenseur->itemData(0).toInt(), 5);
    }
    // A new family counts as changed before anything is typed, which is why closing it untouched
    // still asks the question.
    EXPECT_TRUE(editor->Modified);

    // Closing asks to save it; No drops the family created here.
    sink_.Clear();
    // The answer has to be queued before the close, because the question is put while the window
    // is closing.
    sink_.ScriptAnswer(MessageAnswer::No);
    editor->parentWidget()->close();
    Pump();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 1"), 0);
}

// The letter 'E' is neither of the two a validity choice would write. With the group hidden, a
// save must leave FAM_VALIDE alone while still storing the new label.
TEST_F(FamilyEditionTest, FamilyZeroHasNoValidationGroupAndKeepsItsLetter) {
    Exec("UPDATE T_FAMILLES_FAM SET FAM_VALIDE = 'E' WHERE FAM_ID = 0");
    auto* editor = Show(0);
    EXPECT_TRUE(editor->grpValidation->isHidden());
    editor->edLibelle->setText("Visiteurs");
    EXPECT_TRUE(Save(editor));
    // Trimming drops any padding the column type may add, so that only the letter is compared.
    EXPECT_EQ(Column(0, "FAM_VALIDE").toString().trimmed(), "E");
    EXPECT_EQ(Column(0, "FAM_LIBELLE").toString(), "Visiteurs");
}

TEST_F(FamilyEditionTest, ProfilesAreShownAndSavedByTheirRules) {
    // Standard: groups mode without a main group, an unlisted additional group, lift mode 1.
    // Crisis: all readers with groups left over, the schedule of the reader groups.
    AddFamily(3, "FAM_LECTEURS = 1, GRL_PRINCIPAL = NULL, GRL_ADDITIONNEL = 99, "
                 "FAM_ASCENSEURS = 1, GRA_ID = 5, FAM_REST_HORAIRE = 107, "
                 "FAM_LECTEURS_CRISE = 0, GRL_PRINCIPAL_CRISE = 4, GRL_ADDITIONNEL_CRISE = 6, "
                 "FAM_REST_HORAIRE_CRISE = 1");
    auto* editor = Show(3);
    FamilyProfilePage* standard = editor->Standard();
    // In groups mode a NULL main group is shown as the first entry of the list, group 4 "Hall".
    // The save below then stores 4 in place of NULL.
    EXPECT_EQ(Selected(standard->cbGrpLecteursPrincipal), "Hall");
    // Group 99 is not in the list, so no entry is selected, not even "Aucun". Saving turns it into
    // NULL without an error, unlike an unlisted main group.
    EXPECT_EQ(standard->cbGrpLecteursAdditionnel->currentIndex(), -1);
    EXPECT_FALSE(standard->grpLecteurs->isHidden());
    // Lift mode 1 is shown under the same text as mode 2 and is written back as 2, while the lift
    // group 5 itself is kept.
    EXPECT_EQ(standard->cbModeAscenseur->currentText(), "Groupe d'ascenseur");
    EXPECT_EQ(Selected(standard->cbAscenseur), "Tour");
    EXPECT_EQ(standard->cbRestriction->currentText(), "Plages horaires");
    // A stored value from 100 up carries the schedule number: 107 is 100 + 7, hence schedule 7
    // "Bureaux". The crisis value 1 instead selects the restriction by reader group.
    EXPECT_EQ(Selected(standard->cbRestrictionHoraire), "Bureaux");
    EXPECT_FALSE(standard->btnVueHoraires->isHidden());
    EXPECT_EQ(editor->Crisis()->cbRestriction->currentText(), "Groupe de lecteurs");
    // Filling the pages must not count as a change, even where the values shown differ from the
    // record, as with the main group here.
    EXPECT_FALSE(editor->Modified);

    EXPECT_TRUE(Save(editor));
    EXPECT_TRUE(sink_.Texts().isEmpty()) << sink_.Texts().join('|').toStdString();
    EXPECT_EQ(Column(3, "GRL_PRINCIPAL").toInt(), 4);
    EXPECT_TRUE(Column(3, "GRL_ADDITIONNEL").isNull());
    EXPECT_EQ(Column(3, "FAM_ASCENSEURS").toInt(), 2);
    EXPECT_EQ(Column(3, "GRA_ID").toInt(), 5);
    EXPECT_EQ(Column(3, "FAM_REST_HORAIRE").toInt(), 107);
    EXPECT_EQ(Column(3, "FAM_REST_HORAIRE_CRISE").toInt(), 1);
    // The crisis profile is set to all readers, so its leftover groups 4 and 6 are dropped at the
    // save and not kept for a later change of mode.
    EXPECT_TRUE(Column(3, "GRL_PRINCIPAL_CRISE").isNull());
    EXPECT_TRUE(Column(3, "GRL_ADDITIONNEL_CRISE").isNull());
    EXPECT_TRUE(Column(3, "GRA_ID_CRISE").isNull());
}

// Each failing check shows its text with its page; the standard page is checked first and a
// failure stops the checks after it.
TEST_F(FamilyEditionTest, TheProfileChecksFailInOrderWithTheirPage) {
    // Each case gives the columns to break, the message number expected and the index of the page
    // that must come to the front. The first four break two checks at once, so a single message
    // proves both their order and the stop. In row three, for example, the standard lift group
    // fails with 169 before the crisis schedule 150 (100 + 50) is looked at. The last two break
    // one check each on the crisis page.
    struct Case {
        const char* columns;
        int text;
        int page;
    } cases[] = {
        {"FAM_REST_HORAIRE = 150, FAM_LECTEURS = 1, GRL_PRINCIPAL = 77", 110, 0},
        {"FAM_LECTEURS = 1, GRL_PRINCIPAL = 77, FAM_ASCENSEURS = 2, GRA_ID = 77", 166, 0},
        {"FAM_ASCENSEURS = 2, GRA_ID = 77, FAM_REST_HORAIRE_CRISE = 150", 169, 0},
        {"FAM_REST_HORAIRE_CRISE = 150, FAM_LECTEURS_CRISE = 1, GRL_PRINCIPAL_CRISE = 77", 110, 1},
        {"FAM_LECTEURS_CRISE = 1, GRL_PRINCIPAL_CRISE = 77", 166, 1},
        {"FAM_ASCENSEURS_CRISE = 2, GRA_ID_CRISE = 77", 169, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        AddFamily(3, QString::fromLatin1(c.columns));
        auto* editor = Show(3);
        // A changed label makes a refused save visible in the table: if anything had been written,
        // the row would read "Autre".
        editor->edLibelle->setText("Autre");
        // Starts on the other page (1 - 0 = 1, 1 - 1 = 0), so the page found afterwards was
        // selected by the failing check and was not simply still in front.
        editor->PageControl1->setCurrentIndex(1 - c.page);
        EXPECT_FALSE(Save(editor));
        EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(c.text)});
        EXPECT_EQ(editor->PageControl1->currentIndex(), c.page);
        EXPECT_EQ(Column(3, "FAM_LIBELLE").toString(), "Famille 3");
        // Clearing the flag lets the window close without the question, leaving family 3 free to
        // be replaced by the next case.
        editor->Modified = false;
        editor->parentWidget()->close();
        Pump();
    }
}

// Family 99 gives each column under examination its own value, so that a field sent in the wrong
// place shows up in the bytes.
TEST_F(FamilyEditionTest, TheRecordCarriesTheFamilyNumberAsItsIndex) {
    SwitchLiveUpdateOn();
    AddFamily(99,
              "FAM_LECTEURS = 1, GRL_PRINCIPAL = 6, GRL_ADDITIONNEL = 8, "
              "FAM_ASCENSEURS_CRISE = 2, GRA_ID_CRISE = 5, FAM_REST_HORAIRE = 109",
              {}, 3);
    // The two heads differ only in the byte that holds the family number: 0 for the first, 0x63 =
    // 99 for the second.
    const struct {
        qint32 id;
        QByteArray head;
    } cases[] = {{0, "04 0e 00 00 00 24"}, {99, "04 0e 00 63 00 24"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* editor = Show(c.id);
        // No widget is edited in this loop, so the flag is set by hand to make the save one of a
        // changed family.
        editor->Modified = true;
        LiveUpdate().Busy = false;
        EXPECT_TRUE(Save(editor));
        EXPECT_EQ(LiveUpdate().RecordLabel, QStringLiteral("Famille %1").arg(c.id));
        // The frame is sent by the live update, so its end is awaited; reading earlier could
        // return a frame from the previous case.
        ASSERT_TRUE(WaitUntilFree());
        const QByteArray frame = TwoControllers::Payloads(controllers_.a).last();
        ASSERT_EQ(frame.size(), 42);
        EXPECT_EQ(frame.left(6).toHex(' '), c.head);
    }
    // The loop ends with family 99, so the last payload is its record. The six head bytes are cut
    // off and the offsets below count from the body.
    const QByteArray body = TwoControllers::Payloads(controllers_.a).last().mid(6);
    EXPECT_EQ(body.at(0), 'O');
    EXPECT_EQ(body.mid(1, 10), QByteArray("Famille 99"));
    // Sector mask 3, as passed to AddFamily, arrives with its highest byte first.
    EXPECT_EQ(body.mid(18, 4).toHex(), QByteArray("00000003"));
    EXPECT_EQ(body.at(23), 'N');
    // Recognisable here are crisis lift group 5, reader groups 6 and 8, and the restriction 109 as
    // 0x6d, sent with its offset of 100 still in it.
    EXPECT_EQ(body.mid(26, 10).toHex(' '), QByteArray("00 05 01 06 08 00 00 00 6d 00"));
}

// Families 1 to 99 together with family 0 make 100, the full table. The refusal must leave that
// count unchanged, so no row may remain from the attempt.
TEST_F(FamilyEditionTest, TheHundredAndFirstFamilyIsRefusedAndTheWindowCloses) {
    for (qint32 id = 1; id < 100; ++id)
        Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE) VALUES (?, ?)",
             {id, QStringLiteral("F%1").arg(id)});
    sink_.Clear();
    // The window closes itself at its first show: watch it before it is shown.
    QPointer<Editor> editor = new Editor(&owner_, session_.get(), -1, context_);
    EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
    Pump();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(99)});
    // The editor may already be deleted, so the guarded pointer is tested before its window is
    // looked at.
    EXPECT_TRUE(editor.isNull() || !IsOpen(editor));
    EXPECT_EQ(Count("T_FAMILLES_FAM"), 100);
}

// A restricted operator: the schedule outside his sectors is not listed, and a family whose
// sectors do not lie inside his is a read-only view.
TEST_F(FamilyEditionTest, ARestrictedOperatorSeesWhatHisSectorsAllow) {
    // Operator 2 is limited to sector mask 1 but holds the right to modify, so whatever is refused
    // below comes from the sectors.
    LogIn(2, 1, kKey, RightModify);
    AddFamily(3, "FAM_REST_HORAIRE = 109", {}, 1);
    auto* editor = Show(3);
    EXPECT_TRUE(editor->btnValider->isEnabled());
    EXPECT_EQ(editor->Standard()->cbRestriction->currentText(), "Plages horaires");
    // Value 109 means schedule 9, which has mask 2 and is not offered. The mode "Plages horaires"
    // still shows, with no entry selected, and the save fails with the same text as for a schedule
    // that does not exist.
    EXPECT_EQ(editor->Standard()->cbRestrictionHoraire->currentIndex(), -1);
    EXPECT_EQ(editor->Standard()->cbGrpLecteursPrincipal->count(), 2); // not "Parking"
    EXPECT_FALSE(Save(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(110)});
    editor->Modified = false;
    editor->parentWidget()->close();
    Pump();

    // Mask 3 includes sector 2, which the operator lacks. Sharing sector 1 is not enough: the
    // family must lie wholly inside his sectors to be editable.
    AddFamily(4, QString(), {}, 3);
    auto* wider = Show(4);
    EXPECT_FALSE(wider->btnValider->isEnabled());
    EXPECT_FALSE(wider->PageControl1->isEnabled());
}

TEST_F(FamilyEditionTest, AReaderGroupOpenedFromAViewButtonSavesOnItsOwn) {
    AddFamily(3, "FAM_LECTEURS = 1, GRL_PRINCIPAL = 4");
    auto* editor = Show(3);
    ASSERT_FALSE(editor->Standard()->btnVuePrincipal->isHidden());
    bool opened = false;
    // The dialog is modal, so the click below does not return until it is closed. The timer is
    // therefore armed beforehand and fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmGroupeLecteursEdition*>(QApplication::activeModalWidget());
        // A fatal assertion inside the lambda leaves only the lambda; `opened` then stays false
        // and the check after the click fails as well.
        ASSERT_NE(dialog, nullptr);
        opened = dialog->RecordId() == 4;
        dialog->edLibelle->setText("Grand hall");
        dialog->btnValider->click();
    });
    editor->Standard()->btnVuePrincipal->click();
    Pump();
    EXPECT_TRUE(opened);
    EXPECT_EQ(Scalar("SELECT GRL_LIBELLE FROM T_GRP_LECTEURS_GRL WHERE GRL_ID = 4").toString(),
              "Grand hall");
    // The group's new label is already stored, yet the family editor stays open and unchanged: the
    // two records are saved independently.
    EXPECT_FALSE(editor->Modified);
    EXPECT_TRUE(IsOpen(editor));
}

} // namespace
} // namespace tess::test
