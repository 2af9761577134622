// The holiday group editor on a real site database, the application database for the rights
// and loopback controllers: a new group and its cancel, the period grid and its commands, the
// change flags, the rights, the save with its period rewrite, and the group record.
#include "common/ProgramLanguage.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/support/TypedDateCases.h"
#include "workstation/access/EditionRowBuffer.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/core/Rights.h"
#include "workstation/schedules/HolidayPeriodGrid.h"
#include "workstation/schedules/HolidayPeriods.h"
#include "workstation/schedules/TdlgJoursFeries.h"
#include "workstation/schedules/TfrmJFeriesEditionM.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace tess::test {
namespace {

// Each test stores groups and periods by SQL, opens the editor on one of them, works its controls
// and then reads the tables back. Messages go to sink_, which also gives the scripted answers, so
// a test must script an answer before the step that asks the question.
class HolidayEditorTest : public AccessFixture {
protected:
    // An id of 0 asks for a new group. Place puts the editor into a window frame in the area,
    // which is why the helpers below look at its parent widget.
    TfrmJFeriesEditionM* Open(qint32 id) {
        auto* editor =
            new TfrmJFeriesEditionM(&owner_, id, QPoint(10, 10), session_.get(), context_);
        EditionWindowLookup::Place(Area(), editor, editor->Position());
        Pump();
        return editor;
    }
    // The pointer turns null once the editor is deleted, so a deleted editor and one whose frame
    // is hidden both count as closed.
    static bool IsOpen(const QPointer<TfrmJFeriesEditionM>& editor) {
        return editor && !editor->parentWidget()->isHidden();
    }
    void Close(QPushButton* button) {
        button->click();
        Pump();
    }
    // The mask goes into FER_SOCIETE, one bit per sector; the default 1 is the first sector.
    // Without a label, group 6 is called "Groupe 6", which the tests compare against later.
    void AddGroup(qint32 id, qint64 mask = 1, const QString& label = QString()) {
        Exec("INSERT INTO T_JOURS_FERIES_FER (FER_ID, FER_LIBELLE, FER_VALIDE, FER_SOCIETE)"
             " VALUES (?, ?, 'O', ?)",
             {id, label.isEmpty() ? QStringLiteral("Groupe %1").arg(id) : label, mask});
    }
    // Writes straight to the table, past the checks of the editor, so a test can store periods in
    // any order and number.
    void AddPeriod(qint32 id, const QDate& start, const QDate& end, int repeat = 0) {
        Exec("INSERT INTO T_PAS_FERIES_PAF (FER_ID, PAF_DEBUT, PAF_FIN, PAF_REP)"
             " VALUES (?, ?, ?, ?)",
             {id, start, end, repeat});
    }
    // The stored periods as "dd/MM-dd/MM r", by start.
    QStringList Stored(qint32 id) {
        // The year is left out, so 24 to 26 December with the repeat set reads "24/12-26/12 1" for
        // whatever year.
        QStringList periods;
        QSqlQuery query(Db().Connection());
        query.prepare("SELECT PAF_DEBUT, PAF_FIN, PAF_REP FROM T_PAS_FERIES_PAF WHERE FER_ID = ?"
                      " ORDER BY PAF_DEBUT, PAF_FIN");
        query.addBindValue(id);
        EXPECT_TRUE(query.exec());
        // A read that breaks off part way fails the test here, instead of passing for a shorter
        // list.
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            periods << query.value(0).toDate().toString("dd/MM") + "-" +
                           query.value(1).toDate().toString("dd/MM") + " " +
                           query.value(2).toString();
        })) << QueryRows::Error(query).toStdString();
        return periods;
    }
    // The period dialog answers OK with these dates.
    void AnswerPeriod(TfrmJFeriesEdition& editor, const QDate& start, const QDate& end) {
        // The dates are captured by value because the function runs later, when the editor opens
        // its dialog. The end is set after the start, so it replaces the end that follows a
        // changed start.
        editor.RunPeriodDialog = [start, end](TdlgJoursFeries& dialog) {
            dialog.dtpDebut->setDate(start);
            dialog.dtpFin->setDate(end);
            dialog.done(QDialog::Accepted);
            return dialog.result();
        };
    }
    // Builds the record from the stored rows, with no editor and no controller involved.
    // BuildRecord also sets RecordLabel on the live update, so check that before building another
    // record.
    QByteArray Record(qint32 id) {
        EditionRowBuffer buffer("T_JOURS_FERIES_FER", "FER_ID");
        EXPECT_TRUE(buffer.Read(Site().ConnexionSite(), id));
        return HolidayPeriods::BuildRecord(Site().ConnexionSite(), buffer.Row(), LiveUpdate());
    }
    static QDate D(int day, int month, int year = 2025) { return QDate(year, month, day); }

    QWidget owner_;
};

TEST_F(HolidayEditorTest, NewGroupIsDeletedOnCancelWithThePeriodsOfAFailedSave) {
    QPointer<TfrmJFeriesEditionM> editor = Open(0);
    // The new row is stored as soon as the window opens: in an empty table it gets id 1, and the
    // default label is made from that number.
    ASSERT_EQ(editor->RecordId(), 1);
    EXPECT_EQ(editor->edLibelle->text(), QStringLiteral("Ferie 1"));
    EXPECT_TRUE(editor->CreatedHere);
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Paramétrage jours fériés"));
    EXPECT_EQ(editor->PageControl1->currentIndex(), 0);

    AnswerPeriod(*editor, D(1, 5), D(2, 5));
    editor->ActionAjouterExecute();
    // An empty label makes the save fail with message 7, but the periods are written all the same.
    // Cancel therefore has rows to remove from both tables.
    editor->edLibelle->setText(QString());
    Close(editor->btnValider);
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(7)});
    EXPECT_EQ(Stored(1), QStringList{"01/05-02/05 0"}); // rewritten all the same

    // The group was created by this window, so cancelling deletes it together with the period
    // stored by the failed save.
    Close(editor->btnAnnuler);
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Count("T_JOURS_FERIES_FER"), 0);
    EXPECT_EQ(Count("T_PAS_FERIES_PAF"), 0);
}

TEST_F(HolidayEditorTest, NewGroupTakesTheSpanishDefaultLabel) {
    // The offset must be set before the window opens, since the default label is chosen at that
    // moment.
    SetLanguageOffset(1000);
    QPointer<TfrmJFeriesEditionM> editor = Open(0);
    EXPECT_EQ(editor->edLibelle->text(), QStringLiteral("Feriado 1"));
    Close(editor->btnAnnuler);
    EXPECT_EQ(Count("T_JOURS_FERIES_FER"), 0);
}

// A period date typed that does not exist is refused where it is typed, in either language: the
// field keeps its date and the dialog says why; Enter on it leaves the dialog open, Enter on a
// date that exists takes it.
TEST_F(HolidayEditorTest, APeriodDateThatDoesNotExistIsRefusedAndEnterKeepsTheDialog) {
    for (const char* language : {"FR", "ESP"}) {
        SCOPED_TRACE(language);
        // Applied before the dialog is built, so that the dialog starts in the language under
        // test.
        ProgramLanguage::Apply(QString::fromLatin1(language));
        TdlgJoursFeries dialog(&owner_, D(1, 5), D(2, 5), &sink_);
        dialog.show();
        Pump();
        for (QDateEdit* field : {dialog.dtpDebut, dialog.dtpFin}) {
            SCOPED_TRACE(field->objectName().toStdString());
            ExpectTypedDates(field, sink_);
        }
        // 2027 is not a leap year, so 29/02 does not exist while 28/02 does. The end of 2 March is
        // later than both, so a refusal can't come from the order of the two dates.
        dialog.dtpDebut->setDate(D(1, 2, 2027));
        dialog.dtpFin->setDate(D(2, 3, 2027));
        sink_.Clear();
        dialog.dtpDebut->setFocus();
        // Selecting the whole text makes the typed date replace it from the day on.
        QTest::keyClick(dialog.dtpDebut, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog.dtpDebut, "29/02/2027");
        QTest::keyClick(dialog.dtpDebut, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Start(), D(1, 2, 2027));
        // One message, although Enter both ends the typing and asks for the dialog to be accepted.
        EXPECT_EQ(sink_.Texts().size(), 1);
        QTest::keyClick(dialog.dtpDebut, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog.dtpDebut, "28/02/2027");
        QTest::keyClick(dialog.dtpDebut, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Start(), D(28, 2, 2027));
        // Still the one message from the refused date: the valid one added none.
        EXPECT_EQ(sink_.Texts().size(), 1);
    }
    // The language is shared by the whole program, so it is set back to French for the tests that
    // run next.
    ProgramLanguage::Apply(QStringLiteral("FR"));
}

// Escape ends the whole window, frame and all, through the close protocol of its close box.
TEST_F(HolidayEditorTest, EscapeClosesTheWindowNotOnlyItsForm) {
    AddGroup(6);
    QPointer<TfrmJFeriesEditionM> editor = Open(6);
    ASSERT_TRUE(IsOpen(editor));
    // The key goes to the form, but IsOpen looks at the frame: an Escape that hid the form alone
    // would leave an empty frame and fail the next check.
    QTest::keyClick(editor, Qt::Key_Escape);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Messages().empty());

    // With a change: the question first; "Annuler" keeps the window, "Non" closes it unsaved.
    editor = Open(6);
    // Typed key by key, because setText does not emit textEdited, the signal Qt keeps for changes
    // made by the user.
    QTest::keyClicks(editor->edLibelle, QStringLiteral(" bis"));
    ASSERT_TRUE(editor->Modified);
    sink_.ScriptAnswer(MessageAnswer::Cancel);
    QTest::keyClick(editor, Qt::Key_Escape);
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_TRUE(editor->isVisible());
    sink_.ScriptAnswer(MessageAnswer::No);
    QTest::keyClick(editor, Qt::Key_Escape);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    // One question for each of the two Escapes after the change; the first Escape, without a
    // change, asked nothing.
    EXPECT_EQ(sink_.Messages().size(), 2u);
    EXPECT_EQ(Scalar("SELECT FER_LIBELLE FROM T_JOURS_FERIES_FER WHERE FER_ID = 6").toString(),
              "Groupe 6");
}

TEST_F(HolidayEditorTest, AHundredPeriodsHideAjouterUntilOneIsDeleted) {
    AddGroup(3);
    // Two-day periods end to end without overlap: the first is 1 to 2 January, the last starts 198
    // days later, on 18 July.
    for (int i = 0; i < 100; ++i)
        AddPeriod(3, D(1, 1).addDays(2 * i), D(1, 1).addDays(2 * i + 1));
    QPointer<TfrmJFeriesEditionM> editor = Open(3);
    EXPECT_EQ(editor->PeriodCount, 100);
    EXPECT_FALSE(editor->ActionAjouter->isVisible());
    // Row 5 holds a period, so the menu offers to modify it, while the full count of 100 hides
    // Ajouter here as well.
    editor->PopupMenu1Popup(5);
    EXPECT_FALSE(editor->mnuAjouter->isVisible());
    EXPECT_TRUE(editor->mnuModifier->isVisible());

    // The Delete key deletes the current row, after the question.
    editor->sgPas->SetCurrentRow(5);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    QTest::keyClick(editor->sgPas, Qt::Key_Delete);
    EXPECT_EQ(sink_.Texts(),
              QStringList{MessageTable::Textes(107) + "\n1 " + MessageTable::Textes(109)});
    EXPECT_EQ(editor->PeriodCount, 99);
    EXPECT_TRUE(editor->ActionAjouter->isVisible());
    // Row 5 is now free, because deleting does not close the gap. There is nothing on it to modify
    // or delete, and with 99 periods Ajouter is back.
    editor->PopupMenu1Popup(5);
    EXPECT_TRUE(editor->mnuAjouter->isVisible());
    EXPECT_FALSE(editor->mnuModifier->isVisible());
    EXPECT_FALSE(editor->mnuSupprimer->isVisible());
    EXPECT_TRUE(editor->Modified);
    // Deleting sets both flags, whereas ticking a repeat box sets PeriodsChanged alone.
    EXPECT_TRUE(editor->PeriodsChanged);
    Close(editor->btnAnnuler);
}

TEST_F(HolidayEditorTest, AjouterFillsTheFirstFreeRowAndTheNextShowHasNoGap) {
    AddGroup(2);
    // Row n of the grid starts on n March, which makes the rows easy to tell apart below.
    for (int i = 1; i <= 10; ++i)
        AddPeriod(2, D(i, 3), D(i, 3).addDays(1));
    QPointer<TfrmJFeriesEditionM> editor = Open(2);
    // Qt counts table rows from 0, the grid's own methods from 1: rows 2 to 3 here are periods 3
    // and 4, hence the "2" in the question.
    editor->sgPas->setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 3), true);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    editor->ActionSupprimerExecute();
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(107) + "\n2 " + MessageTable::Textes(109));
    EXPECT_FALSE(editor->sgPas->HoldsPeriod(3));
    EXPECT_FALSE(editor->sgPas->HoldsPeriod(4));
    EXPECT_EQ(editor->sgPas->PeriodAt(5)->start, D(5, 3)); // not compacted

    AnswerPeriod(*editor, D(20, 7), D(21, 7));
    editor->ActionAjouterExecute();
    // The new period takes row 3, the lower of the two free rows, although 20 July is later than
    // every other start. Row 4 stays free, and the count is 10 - 2 + 1 = 9.
    EXPECT_EQ(editor->sgPas->PeriodAt(3)->start, D(20, 7));
    EXPECT_EQ(editor->sgPas->item(2, HolidayPeriodGrid::colStart)->text(), "20/07/2025");
    EXPECT_FALSE(editor->sgPas->HoldsPeriod(4));
    EXPECT_EQ(editor->PeriodCount, 9);
    Close(editor->btnValider);
    EXPECT_FALSE(IsOpen(editor));

    // Reopening reads the periods back by start, so the gap is gone and 20 July has moved from row
    // 3 to row 9.
    editor = Open(2);
    for (int row = 1; row <= 9; ++row)
        EXPECT_TRUE(editor->sgPas->HoldsPeriod(row)) << row;
    EXPECT_FALSE(editor->sgPas->HoldsPeriod(10));
    EXPECT_EQ(editor->sgPas->PeriodAt(9)->start, D(20, 7)); // by start
    Close(editor->btnAnnuler);
}

TEST_F(HolidayEditorTest, ARepeatBoxAloneAsksNothingOnTheCloseBoxButEnregistrerSavesIt) {
    AddGroup(4);
    AddPeriod(4, D(24, 12), D(26, 12), 0);
    QPointer<TfrmJFeriesEditionM> editor = Open(4);
    editor->sgPas->item(0, HolidayPeriodGrid::colRepeat)->setCheckState(Qt::Checked);
    EXPECT_TRUE(editor->PeriodsChanged);
    EXPECT_FALSE(editor->Modified);
    // Closes the frame, as its close box does. The question depends on Modified, which the tick
    // leaves false, so the window closes at once and the stored repeat stays 0.
    editor->parentWidget()->close();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(Stored(4), QStringList{"24/12-26/12 0"});

    editor = Open(4);
    // A free row's box cannot be ticked.
    EXPECT_FALSE(editor->sgPas->item(1, HolidayPeriodGrid::colRepeat)->flags() &
                 Qt::ItemIsUserCheckable);
    editor->sgPas->item(0, HolidayPeriodGrid::colRepeat)->setCheckState(Qt::Checked);
    // The same tick is stored by Enregistrer, even with Modified still false.
    Close(editor->btnValider);
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Stored(4), QStringList{"24/12-26/12 1"});
}

TEST_F(HolidayEditorTest, SaveSendsTheGroupRecordToTheControllers) {
    // Switched on before the window opens, because the label checked below shows the state the
    // editor found.
    SwitchLiveUpdateOn();
    AddGroup(1);
    QPointer<TfrmJFeriesEditionM> editor = Open(1);
    ASSERT_FALSE(editor->Label_Maj_Auto->isHidden());
    AnswerPeriod(*editor, D(24, 12), D(26, 12));
    editor->ActionAjouterExecute();
    editor->sgPas->item(0, HolidayPeriodGrid::colRepeat)->setCheckState(Qt::Checked);
    Close(editor->btnValider);
    // The sending goes on after the window has closed, so the payload is read once the live update
    // is free again.
    ASSERT_TRUE(WaitUntilFree());
    const QList<QByteArray> payloads = TwoControllers::Payloads(controllers_.a);
    ASSERT_EQ(payloads.size(), 1);
    // Cuts the payload to the length of the record, so anything sent after it is not compared.
    const QByteArray record = payloads[0].left(HolidayPeriods::RecordLength);
    EXPECT_EQ(record.left(6).toHex(), "04120000"
                                      "00a2");
    // A period takes 7 bytes: year without its century, month and day of the start, the same for
    // the end, then the repeat. 19 0c 18 is 25, 12, 24, followed by 19 0c 1a for 26 December 2025
    // and 01 for the ticked box.
    EXPECT_EQ(record.mid(6 + 22, 7).toHex(), "190c18190c1a01");
    // The 19 slots left over, 19 x 7 = 133 bytes, are zero.
    EXPECT_EQ(record.mid(6 + 29), QByteArray(133, '\0'));
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(HolidayEditorTest, RecordCarriesTheFirst20PeriodsShownAndItsIndex) {
    AddGroup(1);
    AddGroup(100);
    // Stored out of order: the record takes them by start, as the grid shows them.
    for (int i = 25; i >= 1; --i)
        AddPeriod(100, D(1, 1).addDays(i * 3), D(1, 1).addDays(i * 3 + 1), i % 2);
    const QByteArray empty = Record(1);
    EXPECT_EQ(empty.size(), 168);
    // The index is the group's id less one, high byte first: id 1 gives 0000, and id 100 gives 99,
    // or 0063, further down.
    EXPECT_EQ(empty.mid(2, 2).toHex(), "0000");
    // All 20 slots of 7 bytes are empty. With the 28 bytes before them they make up the 168 of the
    // record.
    EXPECT_EQ(empty.mid(6 + 22), QByteArray(140, '\0'));
    EXPECT_EQ(LiveUpdate().RecordLabel, "Groupe 1");

    const QByteArray full = Record(100);
    EXPECT_EQ(full.mid(2, 2).toHex(), "0063");
    QPointer<TfrmJFeriesEditionM> editor = Open(100);
    EXPECT_EQ(editor->PeriodCount, 25);
    // The record has room for 20 of the 25 periods. Slot i is grid row i + 1 and starts at byte 28
    // + 7i, so the last slot starts at 161 and ends exactly at 168.
    for (int i = 0; i < 20; ++i) {
        const THolidayPeriod shown = *editor->sgPas->PeriodAt(i + 1);
        const QByteArray slot = full.mid(6 + 22 + 7 * i, 7);
        EXPECT_EQ(slot.at(0), shown.start.year() % 100) << i;
        EXPECT_EQ(slot.at(1), shown.start.month()) << i;
        EXPECT_EQ(slot.at(2), shown.start.day()) << i;
        EXPECT_EQ(slot.at(5), shown.end.day()) << i;
        EXPECT_EQ(slot.at(6), shown.renewable ? 1 : 0) << i;
    }
    Close(editor->btnAnnuler);
}

TEST_F(HolidayEditorTest, LiveUpdateOffSendsNothingAndBusyRefusesTheSave) {
    AddGroup(5);
    QPointer<TfrmJFeriesEditionM> editor = Open(5);
    EXPECT_TRUE(editor->Label_Maj_Auto->isHidden());
    LiveUpdate().Busy = true; // not asked while the live update is off
    editor->edLibelle->setText("Noel");
    Close(editor->btnValider);
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Scalar("SELECT FER_LIBELLE FROM T_JOURS_FERIES_FER WHERE FER_ID = 5").toString(),
              "Noel");
    // The save above reached the database without opening a connection to the controller.
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
    LiveUpdate().Busy = false;

    SwitchLiveUpdateOn();
    editor = Open(5);
    AnswerPeriod(*editor, D(1, 1), D(2, 1));
    editor->ActionAjouterExecute();
    editor->edLibelle->setText("Paques");
    // Set right before the save, so that opening the window and adding the period run with the
    // live update free.
    LiveUpdate().Busy = true;
    Close(editor->btnValider);
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(172)});
    EXPECT_EQ(Scalar("SELECT FER_LIBELLE FROM T_JOURS_FERIES_FER WHERE FER_ID = 5").toString(),
              "Noel");
    // The busy check comes before anything is written: label and periods are both unchanged. This
    // differs from the empty label, where the periods are stored although the save is refused.
    EXPECT_TRUE(Stored(5).isEmpty());
    // The test set the flag by hand, so it also clears it.
    LiveUpdate().Busy = false;
    Close(editor->btnAnnuler);
}

TEST_F(HolidayEditorTest, RightsAndSectorsGateEnregistrer) {
    // The group belongs to the first sector alone.
    AddGroup(6, 0b01);
    struct Case {
        qint32 operatorMask;
        qint32 rights;
        bool canSave;
    };
    // Saving takes both the right to modify and a sector in common with the group. The second
    // operator shares the sector but may only consult; the third may modify, but 0b10 and 0b01
    // have no bit in common.
    for (const Case& c : {Case{0b01, RightModify, true}, Case{0b01, RightConsult, false},
                          Case{0b10, RightModify, false}}) {
        // Each pass removes the sector and the rights of the pass before, so its own rows can be
        // inserted without a clash.
        Exec("DELETE FROM SECTEURS WHERE ID = 2");
        Exec("INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (2, 'Quai', 'O')");
        app_.Exec("delete from RIGHTS where OPERATOR_ID = 2", {});
        LogIn(2, c.operatorMask, "settings_closedDays", c.rights);
        QPointer<TfrmJFeriesEditionM> editor = Open(6);
        EXPECT_EQ(editor->btnValider->isEnabled(), c.canSave) << c.operatorMask << c.rights;
        EXPECT_TRUE(editor->sgPas->isEnabled()); // the other controls stay usable
        editor->edLibelle->setText("Autre");
        // setText does not emit this signal, so it is emitted by hand to make the change count as
        // typed.
        Q_EMIT editor->edLibelle->textEdited("Autre");
        // Asked only when the operator may save; "No" saves nothing.
        sink_.ScriptAnswer(MessageAnswer::No);
        editor->parentWidget()->close();
        Pump();
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_EQ(sink_.Messages().size(), c.canSave ? 1u : 0u);
        EXPECT_EQ(Scalar("SELECT FER_LIBELLE FROM T_JOURS_FERIES_FER WHERE FER_ID = 6").toString(),
                  "Groupe 6");
        // A new sink drops the messages, and also the scripted answer that goes unused when the
        // operator can't save. Left in place, it would answer a question in the next pass.
        sink_ = RecordingMessageSink();
    }
}

TEST_F(HolidayEditorTest, AnOperatorOfEverySectorMayUncheckThemAll) {
    AddGroup(7, 0b01);
    QPointer<TfrmJFeriesEditionM> editor = Open(7);
    ASSERT_EQ(editor->lboxSocietes->count(), 1);
    // Clears the one sector in the list, so the mask is saved as 0 and the group belongs to no
    // sector.
    editor->lboxSocietes->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(sink_.Messages().empty());
    Close(editor->btnValider);
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Scalar("SELECT FER_SOCIETE FROM T_JOURS_FERIES_FER WHERE FER_ID = 7").toInt(), 0);
}

TEST_F(HolidayEditorTest, ARefusedInsertKeepsTheStoredPeriods) {
    AddGroup(8);
    AddPeriod(8, D(1, 11), D(2, 11), 1);
    Exec("CREATE EXCEPTION E_REFUSE_PERIOD 'refused'");
    // The trigger refuses inserts but lets deletes through. The old period can be there afterwards
    // only if a failed rewrite leaves no delete behind.
    Exec("CREATE TRIGGER REFUSE_PERIOD FOR T_PAS_FERIES_PAF BEFORE INSERT AS"
         " BEGIN EXCEPTION E_REFUSE_PERIOD; END");
    QPointer<TfrmJFeriesEditionM> editor = Open(8);
    AnswerPeriod(*editor, D(11, 11), D(12, 11));
    editor->ActionAjouterExecute();
    Close(editor->btnValider);
    // The row was saved, so the window closes; the periods stay as the controllers have them.
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    EXPECT_EQ(Stored(8), QStringList{"01/11-02/11 1"});
    // The trigger goes first, because Firebird does not drop an exception that a trigger still
    // uses.
    Exec("DROP TRIGGER REFUSE_PERIOD");
    Exec("DROP EXCEPTION E_REFUSE_PERIOD");
}

// Periods that failed to load are not rewritten from what the grid shows: the stored ones the
// operator never saw would go.
TEST_F(HolidayEditorTest, ASaveAfterAFailedPeriodReadMayNotRewriteThePeriods) {
    AddGroup(9);
    AddPeriod(9, D(1, 11), D(2, 11), 1);
    AddPeriod(9, D(24, 12), D(26, 12), 1);
    // Without the column the read of the periods fails, while the group's own row can still be
    // loaded. The window therefore opens, with message 3.
    Exec("ALTER TABLE T_PAS_FERIES_PAF DROP PAF_REP");
    QPointer<TfrmJFeriesEditionM> editor = Open(9);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    ASSERT_TRUE(IsOpen(editor));
    // The table is whole again: only what the window read is missing.
    Exec("ALTER TABLE T_PAS_FERIES_PAF ADD PAF_REP SMALLINT DEFAULT 0");
    AnswerPeriod(*editor, D(1, 5), D(2, 5));
    editor->ActionAjouterExecute();
    // Drops the message of the failed read, so the check below sees what the save reports.
    sink_.Clear();
    Close(editor->btnValider);
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    // A rewrite from the grid would leave one row, the period just added. The rows are counted and
    // not compared as text, because dropping the column lost their repeat values.
    EXPECT_EQ(Stored(9).size(), 2);
    Close(editor->btnAnnuler);
}

TEST_F(HolidayEditorTest, OuvrirChangesTheDatesOfTheSelectedRow) {
    AddGroup(9);
    AddPeriod(9, D(1, 6), D(3, 6), 1);
    QPointer<TfrmJFeriesEditionM> editor = Open(9);
    QDate given;
    // Captures by reference are fine here: the dialog runs inside the sgPasDblClick call below,
    // while given and editor still exist.
    editor->RunPeriodDialog = [&](TdlgJoursFeries& dialog) {
        given = dialog.Start();
        // An end passed to the constructor counts as changed by hand from the start, so moving the
        // start to 2 June leaves it at 3 June.
        EXPECT_TRUE(dialog.EndChanged());
        dialog.dtpDebut->setDate(D(2, 6));
        EXPECT_EQ(dialog.End(), D(3, 6)); // given: never follows
        dialog.done(QDialog::Accepted);
        return dialog.result();
    };
    editor->sgPasDblClick(1);
    EXPECT_EQ(given, D(1, 6));
    // The dialog sets the two dates; the repeat of the row is carried over.
    EXPECT_EQ(editor->sgPas->PeriodAt(1), (THolidayPeriod{D(2, 6), D(3, 6), true}));
    EXPECT_TRUE(editor->Modified);
    Close(editor->btnValider);
    EXPECT_EQ(Stored(9), QStringList{"02/06-03/06 1"});
}

// The period dialog alone.
class PeriodDialogTest : public ::testing::Test {
protected:
    // Outlives the dialogs, which are local to each test and are given its address.
    RecordingMessageSink sink_;
};

TEST_F(PeriodDialogTest, EndFollowsTheStartUntilChangedByHand) {
    // Without dates the dialog proposes today and tomorrow, and the end is free to follow the
    // start.
    TdlgJoursFeries dialog(nullptr, std::nullopt, std::nullopt, &sink_);
    EXPECT_EQ(dialog.Start(), QDate::currentDate());
    EXPECT_EQ(dialog.End(), QDate::currentDate().addDays(1));
    dialog.dtpDebut->setDate(QDate(2025, 4, 10));
    // The end stays one day after the start: 10 April gives 11 April.
    EXPECT_EQ(dialog.End(), QDate(2025, 4, 11));
    EXPECT_FALSE(dialog.EndChanged());
    dialog.dtpFin->setDate(QDate(2025, 4, 20));
    // The end was set by hand to 20 April, so a new start no longer moves it.
    dialog.dtpDebut->setDate(QDate(2025, 4, 12));
    EXPECT_EQ(dialog.End(), QDate(2025, 4, 20));
}

// Dates are typed as well as picked: digits typed into a field, from its first position or
// over a section, with or without separators, change its day, month and year once the typing
// ends (Enter here).
TEST_F(PeriodDialogTest, TypedDigitsChangeTheDayAndTheYear) {
    struct Case {
        const char* name;
        int cursor; // the cursor's position before typing, -1: the whole text selected
        const char* keys;
        QDate expected;
    };
    // In the text 10/04/2025 the day is at positions 0 and 1, the month at 3 and 4, the year from
    // 6 to 9. Typing from inside a section replaces all of it: "25" typed at position 1 gives day
    // 25, not a new second digit.
    const Case cases[] = {
        {"whole_date_over_the_selection", -1, "25062031", QDate(2031, 6, 25)},
        {"day_from_the_start", 0, "25", QDate(2025, 4, 25)},
        {"day_from_inside_it", 1, "25", QDate(2025, 4, 25)},
        {"year_from_its_start", 6, "2031", QDate(2031, 4, 10)},
        {"year_from_inside_it", 8, "2031", QDate(2031, 4, 10)},
        // Typed with its separators: a separator after a filled section has nothing to do,
        // after a short one it moves on.
        {"whole_date_with_slashes", -1, "14/07/2027", QDate(2027, 7, 14)},
        {"short_sections_with_slashes", -1, "1/7/2027", QDate(2027, 7, 1)},
        {"day_and_month_with_points", 0, "03.11.", QDate(2025, 11, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The end stays at 10 May 2025, earlier than many of the typed starts, so the test
        // compares Start() and not the result of the dialog.
        TdlgJoursFeries dialog(nullptr, QDate(2025, 4, 10), QDate(2025, 5, 10), &sink_);
        dialog.show();
        QDateEdit* field = dialog.dtpDebut;
        field->setFocus();
        // The cursor and the selection belong to the line edit inside the date field, so it is
        // looked up among the field's children.
        auto* line = field->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        if (c.cursor < 0)
            line->selectAll();
        else
            line->setCursorPosition(c.cursor);
        QTest::keyClicks(field, QString::fromLatin1(c.keys));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(dialog.Start(), c.expected) << field->text().toStdString();
    }
}

TEST_F(PeriodDialogTest, InvertedOrEqualDatesAreRefusedOnEveryPath) {
    struct Case {
        const char* name;
        QDate start;
        QDate end;
        bool closeBox;
    };
    // The end must be later than the start, so equal dates are refused like inverted ones.
    for (const Case& c : {Case{"valider_equal", QDate(2025, 5, 1), QDate(2025, 5, 1), false},
                          Case{"valider_inverted", QDate(2025, 5, 3), QDate(2025, 5, 1), false},
                          Case{"close_box_yes", QDate(2025, 5, 3), QDate(2025, 5, 1), true}}) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        TdlgJoursFeries dialog(nullptr, std::nullopt, std::nullopt, &sink_);
        dialog.show();
        dialog.dtpDebut->setDate(c.start);
        dialog.dtpFin->setDate(c.end);
        if (c.closeBox) {
            // Yes to the question of the close box means accepting the dates, and so leads to the
            // same check as Valider.
            sink_.ScriptAnswer(MessageAnswer::Yes);
            dialog.close();
        } else {
            dialog.btnValider->click();
        }
        EXPECT_TRUE(dialog.isVisible());
        // Looks at the last text because the close box asks its question before the refusal.
        EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(103));
        // Annuler does not check the dates, so it closes the dialog even with the refused ones
        // still in the fields.
        dialog.btnAnnuler->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), TdlgJoursFeries::Annuler);
    }
}

} // namespace
} // namespace tess::test
