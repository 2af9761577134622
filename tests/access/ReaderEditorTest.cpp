// The reader editor: its rules without widgets, then the window on a real site database: the
// connection text, what the module's model shows, the lists and what they store, the sectors,
// the save in steps with the page of the fault, and the close protocol.
#include "common/texts/MessageTable.h"
#include "tests/access/EquipmentFixture.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/ReaderEditorRules.h"
#include "workstation/access/TfrmLecteurEdition.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace tess::test {
namespace {

using Rules = ReaderEditorRules;
using Page = TfrmLecteurEdition::Page;

QString Text(int index) {
    return MessageTable::Textes(index);
}

TEST(ReaderEditorRules, ConnectionModelsAndLetters) {
    // A controller has 64 readers, a bus 16 and an address 2, counted from 0. For 71 the rest
    // after controller 2 is 7: bus 1, address 7 / 2 = 3, and remainder 1 is reader 2. For 639 the
    // rest after controller 10 is 63: bus 4, address 7, reader 2.
    EXPECT_EQ(Rules::ConnectionText(71), "Raccordement : Centrale 2, Bus 1, Adresse 3, Lecteur 2");
    EXPECT_EQ(Rules::ConnectionText(0), "Raccordement : Centrale 1, Bus 1, Adresse 0, Lecteur 1");
    EXPECT_EQ(Rules::ConnectionText(639),
              "Raccordement : Centrale 10, Bus 4, Adresse 7, Lecteur 2");

    // On a 4330 the even reader number has the door settings and the odd one has not; on a 4350
    // the odd one has them too.
    EXPECT_TRUE(Rules::HasDoorSettings(EquipmentModel::ReaderModule4330, 70));
    EXPECT_FALSE(Rules::HasDoorSettings(EquipmentModel::ReaderModule4330, 71));
    EXPECT_TRUE(Rules::HasDoorSettings(EquipmentModel::ReaderModule4350, 71));

    // The expected list index of each stored letter. "S" exists only in the list with entry and
    // exit, a padded "E " counts as "E", and an unknown or empty letter selects nothing.
    const struct {
        const char* letter;
        bool entryExit;
        int index;
    } modes[] = {{"D", false, 0},  {"E", false, 1}, {"S", false, -1},
                 {"E ", false, 1}, {"D", true, 0},  {"E", true, 1},
                 {"S", true, 2},   {"X", true, -1}, {"", true, -1}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.letter);
        EXPECT_EQ(Rules::ModeIndex(QString::fromLatin1(m.letter), m.entryExit), m.index);
    }
    EXPECT_EQ(Rules::ModeLetter(1, false), "E");
    EXPECT_EQ(Rules::ModeLetter(2, true), "S");
    // No selection is stored as "D", so an unknown letter does not survive a save.
    EXPECT_EQ(Rules::ModeLetter(-1, true), "D");
    EXPECT_EQ(Rules::ModeLetter(0, false), "D");
    EXPECT_EQ(Rules::PushButtonIndex("M"), 2);
    EXPECT_EQ(Rules::PushButtonIndex("Z"), -1);
    EXPECT_EQ(Rules::PushButtonLetter(1), "O");
    // Only "6170" gives four buses, with or without trailing padding; any other model tested, the
    // empty one too, falls back to two.
    EXPECT_EQ(Rules::AssociatedBusCount("6170"), 4);
    EXPECT_EQ(Rules::AssociatedBusCount("6170 "), 4);
    EXPECT_EQ(Rules::AssociatedBusCount("6150"), 2);
    EXPECT_EQ(Rules::AssociatedBusCount(""), 2);
}

class ReaderEditorTest : public EquipmentFixture {
protected:
    void SetUp() override {
        EquipmentFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before rows are added.
        ASSERT_FALSE(HasFatalFailure());
        // Reader numbers up to 63 belong to controller 1 and 64 to 127 to controller 2, so readers
        // 0 to 3 sit on the 6150 and readers 70 and 71 on the 6170.
        AddController(1, "6150");
        AddController(2, "6170");
        for (const qint32 n : {0, 1})
            AddReader(n, 1, 1, "1");
        for (const qint32 n : {70, 71})
            AddReader(n, 2, 1, "1");
        for (const qint32 n : {2, 3})
            AddReader(n, 1, 1, "2");
        // The schedule view is recorded, not run.
        factory_.Register(QStringLiteral("TfrmHorAutoEdition"),
                          [this](QWidget* owner, Session*, int id) {
                              views << id;
                              return new QDialog(owner);
                          });
    }

    TfrmLecteurEdition* Edit(qint32 number, qint32 model = EquipmentModel::ReaderModule4330) {
        auto* editor = new TfrmLecteurEdition(&owner_, session_.get(), model, number, context_);
        // Replaces the modal run with an immediate refusal; a real one would wait for a user and
        // block the test.
        editor->RunModal = [](QDialog&) { return int(QDialog::Rejected); };
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    static void CloseBox(QWidget* editor) { editor->parentWidget()->close(); }
    // Takes a QPointer because the pump may have deleted the window, in which case it counts as
    // closed.
    static bool IsOpen(const QPointer<TfrmLecteurEdition>& editor) {
        return editor && editor->parentWidget() && !editor->parentWidget()->isHidden();
    }
    QVariant Column(qint32 reader, const char* column) {
        // A column name cannot be a bound parameter, so it is put into the statement text; the
        // reader number is bound.
        return Scalar(
            QStringLiteral("SELECT %1 FROM LECTEURS WHERE NUM_LECT = ?").arg(QLatin1String(column)),
            {reader});
    }
    // A letter column as stored, without the driver's padding of CHAR(1).
    QString Letter(qint32 reader, const char* column) {
        return Column(reader, column).toString().trimmed();
    }
    // Writes past the editor. The tests call it before Edit, so that the window loads the value.
    void Set(qint32 reader, const char* column, const QVariant& value) {
        Exec(QStringLiteral("UPDATE LECTEURS SET %1 = ? WHERE NUM_LECT = ?")
                 .arg(QLatin1String(column)),
             {value, reader});
    }
    // Saves through "Enregistrer"; true when the window closed.
    bool Save(TfrmLecteurEdition* editor) {
        // The guard is taken before the click, since a successful save closes the window and may
        // delete it during the pump.
        QPointer<TfrmLecteurEdition> guard = editor;
        editor->btnValider->click();
        Pump();
        return !IsOpen(guard);
    }

    // Collects in `saved` the numbers of the readers whose save was reported; a refused or dropped
    // edit must add nothing.
    RecordingOwner owner_;
    QList<int> views;
};

TEST_F(ReaderEditorTest, TheConnectionTextAndTheModelDecideWhatShows) {
    TfrmLecteurEdition* second = Edit(71);
    EXPECT_EQ(second->lblModule->text(), "Raccordement : Centrale 2, Bus 1, Adresse 3, Lecteur 2");
    EXPECT_EQ(second->windowTitle(), QString::fromUtf8("Paramétrage Lecteur 71"));
    EXPECT_EQ(second->property("RecordId").toInt(), 71);
    // Reader 71 is the odd reader of a 4330, so the page of settings and the door groups are off.
    EXPECT_FALSE(second->PageControl1->isTabVisible(Page::PageSettings));
    // isHidden tells whether the widget itself was hidden; isVisible would also be false just
    // because its page is not the current one.
    EXPECT_TRUE(second->gpAccesLibre->isHidden());
    EXPECT_TRUE(second->gpCrise->isHidden());
    EXPECT_TRUE(second->chkSAS->isHidden());
    // Which mode list shows depends on the model alone, so the 4330 list is there even without
    // door settings.
    EXPECT_FALSE(second->cbModeAPB4330->isHidden());
    EXPECT_TRUE(second->cbModeAPB4350->isHidden());

    // The three kinds of reader with door settings: the even one of a 4330 and both of a 4350.
    const struct {
        qint32 reader;
        qint32 model;
    } withSettings[] = {{70, EquipmentModel::ReaderModule4330},
                        {2, EquipmentModel::ReaderModule4350},
                        {3, EquipmentModel::ReaderModule4350}};
    for (const auto& w : withSettings) {
        SCOPED_TRACE(w.reader);
        TfrmLecteurEdition* editor = Edit(w.reader, w.model);
        EXPECT_TRUE(editor->PageControl1->isTabVisible(Page::PageSettings));
        EXPECT_FALSE(editor->gpAccesLibre->isHidden());
        EXPECT_FALSE(editor->gpCrise->isHidden());
        EXPECT_FALSE(editor->chkSAS->isHidden());
        const bool is4350 = w.model == EquipmentModel::ReaderModule4350;
        EXPECT_EQ(editor->cbModeAPB4350->isHidden(), !is4350);
        EXPECT_EQ(editor->cbModeAPB4330->isHidden(), is4350);
    }
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(ReaderEditorTest, TheModeListsStoreTheirLetters) {
    // Each case stores a letter, picks an index and names the letter expected after the save. The
    // third leaves index -1 for the unknown "X" and must come back as "D".
    const struct {
        qint32 reader;
        qint32 model;
        const char* stored;
        int chosen;
        const char* expected;
    } cases[] = {{0, EquipmentModel::ReaderModule4330, "D", 1, "E"},
                 {2, EquipmentModel::ReaderModule4350, "D", 2, "S"},
                 {3, EquipmentModel::ReaderModule4350, "X", -1, "D"},
                 {70, EquipmentModel::ReaderModule4330, "E", 0, "D"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        Set(c.reader, "MODE_APB", c.stored);
        TfrmLecteurEdition* editor = Edit(c.reader, c.model);
        QComboBox* mode = c.model == EquipmentModel::ReaderModule4350 ? editor->cbModeAPB4350
                                                                      : editor->cbModeAPB4330;
        // Only the 4350 list has the exit entry, so the choice of list also tells the rule which
        // letters it may know.
        EXPECT_EQ(mode->currentIndex(), Rules::ModeIndex(c.stored, mode == editor->cbModeAPB4350));
        mode->setCurrentIndex(c.chosen);
        // The zone matters only for a mode beyond the first entry; index 0 and no selection both
        // hide it.
        EXPECT_EQ(editor->cbZoneAPB->isHidden(), c.chosen <= 0);
        EXPECT_EQ(editor->lblZoneAPB->isHidden(), c.chosen <= 0);
        ASSERT_TRUE(Save(editor));
        EXPECT_EQ(Letter(c.reader, "MODE_APB"), c.expected);
    }
    // In the order of the cases: the third save is reported too, although nothing was really
    // changed in it.
    EXPECT_EQ(owner_.saved, (QList<qint64>{0, 2, 3, 70}));
}

TEST_F(ReaderEditorTest, ZonesAreChosenAndStoredByTheirNumber) {
    Exec("DELETE FROM T_ANTIPASSBACK_APB");
    // The gap at 3 separates a zone's number from its position: Zone 4 is the third entry, so
    // storing a position would be noticed.
    for (const int id : {1, 2, 4})
        Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE) VALUES (?, ?)",
             {id, QStringLiteral("Zone %1").arg(id)});
    Set(0, "ZONE_APB", 4);
    TfrmLecteurEdition* editor = Edit(0);
    ASSERT_EQ(editor->cbZoneAPB->count(), 3);
    EXPECT_EQ(editor->cbZoneAPB->currentText(), "Zone 4");
    editor->cbModeAPB4330->setCurrentIndex(1);
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(Column(0, "ZONE_APB").toInt(), 4);

    editor = Edit(0);
    editor->cbZoneAPB->setCurrentIndex(editor->cbZoneAPB->findText("Zone 2"));
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(Column(0, "ZONE_APB").toInt(), 2);

    // A zone that is not listed (deleted) selects nothing and is kept.
    Set(0, "ZONE_APB", 3);
    editor = Edit(0);
    EXPECT_EQ(editor->cbZoneAPB->currentIndex(), -1);
    // An unrelated change, so that the save writes the row and shows that the unlisted zone 3 is
    // kept rather than cleared.
    editor->cbCrise->setCurrentIndex(2);
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(Column(0, "ZONE_APB").toInt(), 3);
    EXPECT_EQ(Column(0, "CRISE").toInt(), 2);
}

TEST_F(ReaderEditorTest, AnAutomationScheduleIsViewedAndNoneStoresNull) {
    // Inserted with 7 before 3; the list is expected to show "Jour" first, so it does not follow
    // the order of insertion.
    for (const auto& [id, label] : {std::pair{7, "Nuit"}, std::pair{3, "Jour"}})
        Exec("INSERT INTO T_HORAIRES_AUTOMATISMES_HRA (HRA_ID, HRA_LIBELLE) VALUES (?, ?)",
             {id, QString::fromLatin1(label)});
    Set(0, "ACC_LIBRE", 7);
    TfrmLecteurEdition* editor = Edit(0);
    // The two schedules plus a leading entry, which stands for no schedule.
    ASSERT_EQ(editor->cbAutomatisme->count(), 3);
    EXPECT_EQ(editor->cbAutomatisme->itemText(0), Text(26));
    EXPECT_EQ(editor->cbAutomatisme->itemText(1), "Jour");
    EXPECT_EQ(editor->cbAutomatisme->currentText(), "Nuit");
    EXPECT_FALSE(editor->btnVueHorairesAuto->isHidden());
    editor->btnVueHorairesAuto->click();
    EXPECT_EQ(views, QList<int>{7});
    // Viewing a schedule is not a change and must not lead to a question at closing.
    EXPECT_FALSE(editor->Modified);

    editor->cbAutomatisme->setCurrentIndex(0);
    EXPECT_TRUE(editor->btnVueHorairesAuto->isHidden());
    EXPECT_TRUE(editor->Modified);
    // The hidden button cannot be reached by a user, so the handler is called directly to show
    // that it opens nothing for the first entry.
    editor->btnVueHorairesAutoClick();
    EXPECT_EQ(views, QList<int>{7}) << "nothing to view";
    ASSERT_TRUE(Save(editor));
    EXPECT_TRUE(Column(0, "ACC_LIBRE").isNull());

    editor = Edit(0);
    // The first entry stores NULL, yet a stored NULL reopens with no selection and not on that
    // entry.
    EXPECT_EQ(editor->cbAutomatisme->currentIndex(), -1) << "NULL names no schedule";
    editor->cbAutomatisme->setCurrentIndex(1);
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(Column(0, "ACC_LIBRE").toInt(), 3);
}

TEST_F(ReaderEditorTest, A6170OffersFourBusesForTheAssociatedEquipment) {
    // Reader 70 is on the 6170, so bus 4 is a valid choice; the 6150 of reader 0 offers only two.
    Set(70, "CLAVIER_BUS", 4);
    Set(70, "CLAVIER", 1);
    Set(70, "MODELE", 2);
    TfrmLecteurEdition* editor = Edit(70);
    EXPECT_EQ(editor->cbClavierBus->count(), 4);
    EXPECT_EQ(editor->cbClavierBus->currentText(), "Bus 4");
    editor->PageControl1->setCurrentIndex(Page::PageMoreSettings);
    EXPECT_FALSE(editor->gpEquipement->isHidden());
    EXPECT_FALSE(editor->gpRaccordement->isHidden());
    // The first choice hides the connection group and is stored as 0 in CLAVIER.
    editor->rgEquipement[0]->click();
    EXPECT_TRUE(editor->gpRaccordement->isHidden());
    editor->cbModele->setCurrentIndex(0);
    // The page is already the current one and is not shown again by itself, so its show handler is
    // called to apply the new model.
    editor->TabSheet_SuiteShow();
    EXPECT_TRUE(editor->gpEquipement->isHidden());
    // Stored counting from 1: index 1 becomes 2 in CLAVIER_NUM.
    editor->cbClavierNum->setCurrentIndex(1);
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(Column(70, "CLAVIER").toInt(), 0);
    EXPECT_EQ(Column(70, "CLAVIER_NUM").toInt(), 2);
    // Hiding the connection group does not reset the bus stored before.
    EXPECT_EQ(Column(70, "CLAVIER_BUS").toInt(), 4);

    editor = Edit(0);
    EXPECT_EQ(editor->cbClavierBus->count(), 2);
}

TEST_F(ReaderEditorTest, AnOperatorSeesHisSectorsAndTheOthersStay) {
    for (int id = 2; id <= 5; ++id)
        Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (?, ?)",
             {id, QStringLiteral("Secteur %1").arg(id)});
    // Bits 0 and 1 are sectors 1 and 2, the only ones this operator may see. The reader's 0x13
    // adds bit 4, which is sector 5.
    LogIn(5, 0x3);
    Set(0, "SOCIETE", 0x13);
    TfrmLecteurEdition* editor = Edit(0);
    ASSERT_EQ(editor->lboxSocietes->count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(editor->lboxSocietes->item(i)->checkState(), Qt::Checked);
    // Every listed sector may go, the last one too, without a word.
    editor->lboxSocietes->item(0)->setCheckState(Qt::Unchecked);
    editor->lboxSocietes->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(editor->Modified);
    // Both visible bits are cleared and the unseen one stays: 0x13 without 0x3 is 0x10.
    EXPECT_EQ(editor->SectorMask, 0x10);
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(Column(0, "SOCIETE").toInt(), 0x10) << "sector 5 kept";
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(ReaderEditorTest, BoundEditsAreWrittenAndBlanksStoreNull) {
    Set(0, "BADGE", "12345678");
    Set(0, "VALIDE", "E");
    TfrmLecteurEdition* editor = Edit(0);
    EXPECT_EQ(editor->DBEdit_Badge->text(), "12345678");
    // A stored 'E' checks the yes button and the exclusion box together; choosing no later hides
    // the box and stores 'N'.
    EXPECT_TRUE(editor->rbtnOui->isChecked());
    EXPECT_TRUE(editor->chkExclu->isChecked());
    EXPECT_FALSE(editor->chkExclu->isHidden());
    editor->DBEdit_Badge->clear();
    // clear() does not emit textEdited, so the signal is sent by hand as typing would do.
    emit editor->DBEdit_Badge->textEdited(QString());
    editor->edPassage->setValue(45);
    editor->chkForce->click();
    editor->rbtnNon->click();
    EXPECT_TRUE(editor->chkExclu->isHidden());
    ASSERT_TRUE(Save(editor));
    // A blanked field must be stored as NULL and not as an empty string.
    EXPECT_TRUE(Column(0, "BADGE").isNull());
    EXPECT_EQ(Column(0, "AUTOR_PASG").toInt(), 45);
    EXPECT_EQ(Letter(0, "FORCE"), "O");
    EXPECT_EQ(Letter(0, "VALIDE"), "N");
    EXPECT_EQ(Column(0, "LIBELLE").toString(), "Lecteur 0");
    EXPECT_EQ(Column(0, "LG_BADGE").toInt(), 13) << "untouched columns keep their values";
}

TEST_F(ReaderEditorTest, TheSaveStopsAtTheFirstFaultOnItsPage) {
    // Each refused label with the number of its message; the empty one gives 7.
    const struct {
        const char* label;
        int text;
    } labels[] = {{"", 7}, {"Entrée", 8}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.text);
        sink_.Clear();
        TfrmLecteurEdition* editor = Edit(0);
        editor->edLibelle->setText(QString::fromUtf8(l.label));
        emit editor->edLibelle->textEdited(editor->edLibelle->text());
        // A second, valid change shows that a fault in one field keeps the others from being
        // written too.
        editor->cbCrise->setCurrentIndex(1);
        // Starts on another page, so that landing on the definition page can only come from the
        // fault.
        editor->PageControl1->setCurrentIndex(Page::PageMoreSettings);
        EXPECT_FALSE(Save(editor));
        EXPECT_EQ(sink_.Texts(), QStringList{Text(l.text)});
        EXPECT_EQ(editor->PageControl1->currentIndex(), Page::PageDefinition);
        EXPECT_EQ(Column(0, "CRISE").toInt(), 0) << "nothing written";
        // Cancelling drops the refused label without a question, so the next pass starts from the
        // stored row.
        editor->btnAnnuler->click();
        Pump();
    }

    // The final write refused (the row gone): lstTextes 5, the current page stays.
    sink_.Clear();
    TfrmLecteurEdition* editor = Edit(0);
    editor->PageControl1->setCurrentIndex(Page::PageSettings);
    // Deleted after the editor has loaded it, so the entries are valid and only the final write
    // can fail.
    Exec("DELETE FROM LECTEURS WHERE NUM_LECT = 0");
    EXPECT_FALSE(Save(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{Text(5)});
    EXPECT_EQ(editor->PageControl1->currentIndex(), Page::PageSettings);
    EXPECT_TRUE(owner_.saved.isEmpty());
}

TEST_F(ReaderEditorTest, OnlyTheWindowsOwnChangesAskAtTheCloseBox) {
    // A time and a yes/no box alone: no question, dropped.
    QPointer<TfrmLecteurEdition> editor = Edit(0);
    // Fields bound straight to a column do not set Modified, which is what decides about the
    // question.
    editor->edTempoRelais->setValue(99);
    editor->chkBuzzer->click();
    EXPECT_FALSE(editor->Modified);
    CloseBox(editor);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Column(0, "TEMP_RELAIS").toInt(), 10);
    EXPECT_EQ(Letter(0, "BUZZER"), "N");

    // A list change asks: Cancel stays, No closes without writing, Yes saves.
    editor = Edit(0);
    editor->cbDegrade->setCurrentIndex(3);
    // The answer is queued before the close, because the question comes up while the window is
    // closing.
    sink_.ScriptAnswer(MessageAnswer::Cancel);
    CloseBox(editor);
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    sink_.ScriptAnswer(MessageAnswer::No);
    CloseBox(editor);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Column(0, "DEGRADE").toInt(), 0);
    // One question for each attempt to close, the first answered with Cancel and the second with
    // No.
    EXPECT_EQ(sink_.Texts(), (QStringList{Text(27), Text(27)}));

    editor = Edit(0);
    editor->cbPoussoir->setCurrentIndex(2);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    CloseBox(editor);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Letter(0, "POUS_ENTREE"), "M");
    // Saving through the question reports the reader just as the save button does.
    EXPECT_EQ(owner_.saved, QList<qint64>{0});

    // "Annuler" drops every change without a question.
    sink_.Clear();
    editor = Edit(0);
    editor->cbPoussoir->setCurrentIndex(1);
    editor->btnAnnuler->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Texts().isEmpty());
    // Still the "M" of the save before; the dropped choice at index 1 would have stored "O".
    EXPECT_EQ(Letter(0, "POUS_ENTREE"), "M");
}

TEST_F(ReaderEditorTest, AReaderThatCannotBeReadReportsAndStaysOpen) {
    // Reader 9 is not among those added by SetUp, so the load finds no row. The window reports it
    // and, unlike a full output group table, does not close itself.
    QPointer<TfrmLecteurEdition> editor = Edit(9);
    EXPECT_EQ(sink_.Texts(), QStringList{Text(3)});
    EXPECT_TRUE(IsOpen(editor));
}

} // namespace
} // namespace tess::test
