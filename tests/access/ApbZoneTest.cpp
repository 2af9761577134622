// The anti-passback zone list and editor on a real site database: the reader-wise list, the
// creation of the lowest free zone and a full table, the controls and the columns they keep,
// the zone record and the deletion record through the live update to a simulated controller,
// the live update off, a cancelled new zone, the rights of the popup, the double click and the
// Delete key, a write the database refuses and the registration.
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "workstation/access/AccessWindows.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/TfrmZoneAPBEdition.h"
#include "workstation/access/TfrmZonesAPB.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Rights.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace tess::test {
namespace {

// The same string names the right given in LogIn and the window asked of the factory, so the
// rights tests and the registration test depend on one key.
const QString kKey = QStringLiteral("settings_APBAreas");

// Takes ints so that records can be written in hex, and cuts each value to one byte.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

class ApbZoneTest : public AccessFixture {
protected:
    // A failed ASSERT in the base SetUp leaves that function alone, so the failure is checked
    // again before the tables are touched. Both tables are then emptied: the ids, the row counts
    // and the lowest free number in the tests depend on the rows they add themselves.
    void SetUp() override {
        AccessFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* table : {"LECTEURS", "T_ANTIPASSBACK_APB"})
            Exec(QStringLiteral("DELETE FROM %1").arg(table));
    }

    // Columns other than the id and the label are left to the schema. Several tests rely on those
    // defaults, such as the delay of 0 that a refused write has to leave in place.
    void AddZone(qint32 id, const QString& label = QString()) {
        Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE) VALUES (?, ?)",
             {id, label.isEmpty() ? QStringLiteral("Zone %1").arg(id) : label});
    }
    // The mask holds one bit per sector: 1 is sector 1, 3 is sectors 1 and 2. The column order of
    // the INSERT puts the mask before the zone, the reverse of the parameters.
    void AddReader(qint32 number, qint32 zone, qint64 mask) {
        Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE, SOCIETE, ZONE_APB)"
             " VALUES (?, 1, ?, ?, ?)",
             {number, QStringLiteral("Lecteur %1").arg(number), mask, zone});
    }
    static QList<qint32> Ids(const ListWindowBase& list) {
        QList<qint32> ids;
        for (const ListRow& row : list.Rows())
            ids << row.id;
        return ids;
    }
    // Opens the editor without a list, with `owner_` receiving what it reports. An id of 0 asks
    // for a new zone, whose number is then read from RecordId().
    TfrmZoneAPBEdition* Show(qint32 id) {
        auto* editor = new TfrmZoneAPBEdition(&owner_, session_.get(), id, context_);
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    // The editor lies inside an MDI subwindow, and closing hides that parent, so the parent is
    // what gets tested. A null pointer counts as closed, which lets a QPointer to a deleted editor
    // be passed.
    static bool IsOpen(QWidget* editor) {
        return editor && editor->parentWidget() && !editor->parentWidget()->isHidden();
    }
    // Clicks the button instead of checking it, so that the editor sees the clicked signal a user
    // would cause. A letter that no button carries clicks nothing and shows up in the later
    // comparison of the column.
    static void Choose(QButtonGroup* group, const QString& letter) {
        for (QAbstractButton* button : group->buttons())
            if (button->property("letter").toString() == letter)
                button->click();
    }
    // Gives the value as trimmed text, so that letters and numbers compare alike (3600 reads as
    // "3600") and NULL reads as an empty string. The column name is pasted into the query because
    // an identifier cannot be a bound parameter.
    QString Column(const QString& column, qint32 id) {
        return Scalar(
                   QStringLiteral("SELECT %1 FROM T_ANTIPASSBACK_APB WHERE APB_ID = ?").arg(column),
                   {id})
            .toString()
            .trimmed();
    }

    RecordingOwner owner_;
};

// Operator 1 sees the three zones. Operator 2 has mask 1: zone 1 stays, since both its readers
// have mask 1; zone 2 goes, since reader 3 also lies in sector 2; zone 3 goes because it has no
// reader at all.
TEST_F(ApbZoneTest, TheListShowsAZoneWhenAllItsReadersLieInTheOperatorsSectors) {
    AddZone(1, "Hall");
    AddZone(2, "Quai");
    AddZone(3, "Vide");
    AddReader(0, 1, 1);
    AddReader(1, 1, 1);
    AddReader(2, 2, 1);
    AddReader(3, 2, 3); // sectors 1 and 2
    auto* list = Open<TfrmZonesAPB>();
    EXPECT_EQ(Ids(*list), (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(list->windowTitle(), QString::fromUtf8("Paramétrage zones anti-passback"));
    EXPECT_EQ(list->HeaderCaption(), "3 " + MessageTable::Textes(126));
    // The first list was filled for operator 1. It is closed, and a new one is opened after the
    // login, so that its rows are read under the new mask.
    list->SubWindow()->close();
    Pump();

    LogIn(2, 1);
    list = Open<TfrmZonesAPB>();
    EXPECT_EQ(Ids(*list), QList<qint32>{1});
    // One row takes text 125, the three rows above take text 126.
    EXPECT_EQ(list->HeaderCaption(), "1 " + MessageTable::Textes(125));
}

// Ajouter creates the lowest free zone with the default label; a full table says so and the
// new window closes.
TEST_F(ApbZoneTest, AjouterCreatesTheLowestFreeZoneUpTo16) {
    for (const qint32 id : {1, 2, 4})
        AddZone(id);
    auto* list = Open<TfrmZonesAPB>();
    ASSERT_TRUE(list->ActionNouveau->isEnabled());
    list->ActionNouveauExecute();
    Pump();
    // The editor is found under 3, the gap between 2 and 4, and not under 0: the number is settled
    // while the window opens.
    auto* editor = qobject_cast<TfrmZoneAPBEdition*>(list->FindEditor(3));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->CreatedHere);
    EXPECT_EQ(editor->edLibelle->text(), "Zone 3");
    // The row is in the table before anything is saved, which is why a cancelled new zone has to
    // be deleted again.
    EXPECT_EQ(Column("APB_LIBELLE", 3), "Zone 3");
    // A new zone shows the schema's defaults.
    EXPECT_EQ(TfrmZoneAPBEdition::LetterOf(editor->grpModeButtons), "S");
    EXPECT_EQ(TfrmZoneAPBEdition::LetterOf(editor->grpEnregistrementButtons), "B");

    // Zones 1, 2 and 4, the created zone 3 and these twelve make 16, so no number is left for the
    // next window.
    for (qint32 id = 5; id <= 16; ++id)
        AddZone(id);
    sink_.Clear();
    // Held by a QPointer because the window closes itself and may be gone when IsOpen looks at it.
    QPointer<TfrmZoneAPBEdition> full(new TfrmZoneAPBEdition(list, session_.get(), 0, context_));
    EditionWindowLookup::Place(Area(), full, QPoint(10, 10));
    Pump();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(4)});
    EXPECT_FALSE(IsOpen(full));
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB"), 16);
}

// The controls show the stored letters and numbers; the counting group stays hidden, and the
// columns no control edits keep their values through a save.
TEST_F(ApbZoneTest, ControlsShowTheZoneAndHiddenColumnsKeepTheirValues) {
    // The stored values differ from those chosen later, so a column that was not written, or was
    // written by mistake, shows. The letter E sets two controls at once: rbtnOui and chkExclu.
    Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE, APB_VALIDE, APB_SOCIETE,"
         " APB_COMPORTEMENT, APB_TEMPO, APB_ENREGISTREMENT, APB_CRISE, APB_COMPTAGE, APB_SEUIL)"
         " VALUES (1, 'Hall', 'E', 6, 'R', 120, 'P', 'O', 'O', 25)");
    auto* editor = Show(1);
    EXPECT_EQ(editor->windowTitle(), "Paramétrage zone anti-passback");
    EXPECT_TRUE(editor->rbtnOui->isChecked());
    EXPECT_TRUE(editor->chkExclu->isChecked());
    EXPECT_EQ(TfrmZoneAPBEdition::LetterOf(editor->grpModeButtons), "R");
    EXPECT_EQ(TfrmZoneAPBEdition::LetterOf(editor->grpEnregistrementButtons), "P");
    EXPECT_EQ(editor->DBAdvSpinEdit1->value(), 120);
    EXPECT_EQ(editor->DBAdvSpinEdit1->maximum(), 3600);
    EXPECT_TRUE(editor->GroupBox1->isHidden());
    // Filling the controls from the row must not count as a change of the user.
    EXPECT_FALSE(editor->Modified);

    Choose(editor->grpModeButtons, "S");
    EXPECT_TRUE(editor->Modified);
    Choose(editor->grpEnregistrementButtons, "B");
    editor->DBAdvSpinEdit1->setValue(3600);
    editor->rbtnNon->click();
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(owner_.saved, QList<qint64>{1});
    const struct {
        const char* column;
        const char* value;
    } stored[] = {{"APB_VALIDE", "N"},         {"APB_COMPORTEMENT", "S"}, {"APB_TEMPO", "3600"},
                  {"APB_ENREGISTREMENT", "B"}, {"APB_SOCIETE", "6"},      {"APB_CRISE", "O"},
                  {"APB_COMPTAGE", "O"},       {"APB_SEUIL", "25"}};
    // The first four columns carry the new choices; the last four must come back as inserted. Non
    // stores N even though the row began as E with chkExclu checked.
    for (const auto& s : stored)
        EXPECT_EQ(Column(s.column, 1), s.value) << s.column;
}

// Follows one save from the controls to the simulator: the editor writes the row, closes and hands
// the record to the live update, which sends it while the test waits.
TEST_F(ApbZoneTest, ASavedZoneGoesToEveryTargetAsItsRecord) {
    SwitchLiveUpdateOn();
    Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE, APB_VALIDE, APB_SOCIETE,"
         " APB_COMPORTEMENT, APB_TEMPO, APB_ENREGISTREMENT, APB_CRISE, APB_COMPTAGE, APB_SEUIL)"
         " VALUES (1, 'Zone 1', 'O', 1, 'S', 0, 'B', 'N', 'N', 0)");
    auto* editor = Show(1);
    // Stops here if the live update is off, since no record would then be sent and the checks
    // below would mislead.
    ASSERT_FALSE(editor->Label_Maj_Auto->isHidden());
    editor->edLibelle->setText("Hall");
    Choose(editor->grpModeButtons, "R");
    editor->DBAdvSpinEdit1->setValue(3600);
    Choose(editor->grpEnregistrementButtons, "P");
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(LiveUpdate().RecordLabel, "Hall");
    // The window closes before the sending has ended, so the payloads may be read after this wait
    // and not earlier.
    ASSERT_TRUE(WaitUntilFree());
    // The byte 0x1E is 30, the number of bytes from 0x4F to the end: 1, then 17 for the padded
    // label, then 12. As the label is padded with zeros to 17, a shorter one leaves the length as
    // it is.
    QByteArray expected = Bytes({0x04, 0x0B, 0x00, 0x00, 0x00, 0x1E, 0x4F});
    expected += QByteArray("Hall").leftJustified(17, '\0');
    // Letters go out as their ASCII codes, R as 52 and P as 50, and the delay of 3600 as the two
    // bytes 0E 10, high byte first.
    expected += Bytes({0x00, 0x00, 0x00, 0x01, 0x52, 0x0E, 0x10, 0x50, 0x4E, 0x4E, 0x00, 0x00});
    const QList<QByteArray> payloads = TwoControllers::Payloads(controllers_.a);
    // Exactly one payload is expected; the ASSERT also guards the index 0 below.
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads[0].toHex(' '), expected.toHex(' '));
    EXPECT_EQ(TwoControllers::LoginNumbers(controllers_.a), QList<int>{1});
    EXPECT_TRUE(LiveUpdate().AllAcknowledged());
}

TEST_F(ApbZoneTest, DeletingAZoneSendsItsDeleteRecordToEveryTarget) {
    SwitchLiveUpdateOn();
    AddZone(2, "Quai");
    auto* list = Open<TfrmZonesAPB>();
    list->SelectedIndex = ItemOf(*list, 2);
    sink_.Clear();
    // The answer is scripted beforehand because the question is asked and answered inside
    // ActionSupprimerExecute.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(127) + "\n'Quai'"});
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB"), 0);
    ASSERT_TRUE(WaitUntilFree());
    // value(0) gives an empty array when nothing was sent, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(TwoControllers::Payloads(controllers_.a).value(0).toHex(' '),
              Bytes({0x04, 0x0B, 0x00, 0x01, 0x00, 0x01, 0x00}).toHex(' '));
}

// With the live update off nothing is sent, and a busy flag refuses nothing.
TEST_F(ApbZoneTest, WithTheLiveUpdateOffNothingIsSentOrRefused) {
    AddZone(1, "Hall");
    AddZone(2, "Quai");
    // Raised by hand: no dispatch is running, so the flag alone is what could hold up the save and
    // the deletion.
    LiveUpdate().Busy = true;
    auto* editor = Show(1);
    EXPECT_TRUE(editor->Label_Maj_Auto->isHidden());
    editor->edLibelle->setText("Accueil");
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Column("APB_LIBELLE", 1), "Accueil");

    auto* list = Open<TfrmZonesAPB>();
    list->SelectedIndex = ItemOf(*list, 2);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB WHERE APB_ID = 2"), 0);
    EXPECT_FALSE(sink_.Texts().contains(MessageTable::Textes(172)));
    EXPECT_TRUE(LiveUpdate().RecordLabel.isEmpty());
    // The flag is lowered before connections are counted, so that a sending which had merely
    // waited for it would show.
    LiveUpdate().Busy = false;
    Pump();
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

// Zone 1 is taken, so the new window holds zone 2. Cancelling must remove that row without telling
// the owner of any saved record.
TEST_F(ApbZoneTest, ANewZoneCancelledIsDeletedAndNothingIsPosted) {
    AddZone(1);
    auto* editor = Show(0);
    ASSERT_EQ(editor->RecordId(), 2);
    QPointer<TfrmZoneAPBEdition> alive(editor);
    editor->btnAnnuler->click();
    Pump();
    EXPECT_FALSE(IsOpen(alive));
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB WHERE APB_ID = 2"), 0);
    EXPECT_TRUE(owner_.saved.isEmpty());
}

// The default administrator type holds `RightModify` without `RightAdd`: the popup's Ouvrir and
// Supprimer stay disabled and the Delete key deletes nothing, yet a double click opens a zone
// he may save.
TEST_F(ApbZoneTest, WithoutTheRightToAddTheDoubleClickStillOpensAndSaves) {
    AddZone(1, "Hall");
    AddReader(0, 1, 1); // a zone without readers is listed for operator 1 only
    // A mask of -1 has all its bits set, so the sectors hide nothing and the rights alone decide.
    LogIn(2, -1, kKey, RightModify | RightDelete);
    auto* list = Open<TfrmZonesAPB>();
    EXPECT_FALSE(list->ActionNouveau->isEnabled());
    const QModelIndex item = list->DBAdvSmoothListBox1->model()->index(0, 0);
    list->PopupMenu1Popup(list->DBAdvSmoothListBox1->visualRect(item).center());
    EXPECT_FALSE(list->ActionOuvrir->isEnabled());
    EXPECT_FALSE(list->ActionSupprimer->isEnabled());

    // The Delete key needs a current row; without one the absence of a question would prove
    // nothing about the rights.
    list->DBAdvSmoothListBox1->setCurrentIndex(item);
    sink_.Clear();
    list->DBAdvSmoothListBox1KeyDown(Qt::Key_Delete);
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB"), 1);

    // The double click does not depend on ActionOuvrir, which the popup has just disabled.
    list->DBAdvSmoothListBox1ItemDblClick(0);
    Pump();
    auto* editor = qobject_cast<TfrmZoneAPBEdition*>(list->FindEditor(1));
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->btnValider->isHidden());
    editor->edLibelle->setText("Accueil");
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Column("APB_LIBELLE", 1), "Accueil");

    // With RightAdd the popup and the Delete key work.
    LogIn(3, -1, kKey, RightAdd);
    auto* adder = Open<TfrmZonesAPB>();
    adder->PopupMenu1Popup(adder->DBAdvSmoothListBox1->visualRect(item).center());
    EXPECT_TRUE(adder->ActionOuvrir->isEnabled());
    EXPECT_TRUE(adder->ActionSupprimer->isEnabled());
    adder->DBAdvSmoothListBox1->setCurrentIndex(adder->DBAdvSmoothListBox1->model()->index(0, 0));
    sink_.ScriptAnswer(MessageAnswer::Yes);
    adder->DBAdvSmoothListBox1KeyDown(Qt::Key_Delete);
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB"), 0);
}

// A check constraint makes the database refuse one value, 77. The row's own delay of 0 satisfies
// it, so the constraint can be added while the zone exists.
TEST_F(ApbZoneTest, AWriteTheDatabaseRefusesShowsItsMessage) {
    AddZone(1, "Hall");
    Exec("ALTER TABLE T_ANTIPASSBACK_APB ADD CONSTRAINT CK_TEMPO_ESSAI CHECK (APB_TEMPO <> 77)");
    auto* editor = Show(1);
    editor->DBAdvSpinEdit1->setValue(77);
    sink_.Clear();
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    ASSERT_EQ(sink_.Texts().size(), 1);
    const QString text = sink_.Texts()[0];
    // The program's text 5 comes first, then on a new line the database's own message, recognised
    // by the constraint's name.
    EXPECT_TRUE(text.startsWith(MessageTable::Textes(5) + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("CK_TEMPO_ESSAI")) << text.toStdString();
    EXPECT_EQ(Column("APB_TEMPO", 1), "0");
    EXPECT_TRUE(owner_.saved.isEmpty());
}

TEST_F(ApbZoneTest, TheProgramsRegistrationOpensTheZoneList) {
    HomeWindowFactory factory;
    RegisterAccessWindows(factory, context_);
    // The window has home_ as parent and a unique_ptr as owner. It is deleted first, at the end of
    // the test, and a destroyed QWidget leaves its parent's children, so it is not deleted twice.
    std::unique_ptr<QWidget> window(factory.Create(kKey, home_.get(), session_.get()));
    auto* list = qobject_cast<TfrmZonesAPB*>(window.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), "frmZonesAPB");
    EXPECT_EQ(list->property("HelpContext").toInt(), 7008);
}

} // namespace
} // namespace tess::test
