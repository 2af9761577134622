// The two schedule timeline editors on a real site database, the application database for the
// rights and loopback controllers: painting with the mouse, the hover texts, the time slot
// dialog, the resolution setting, duplication, sectors, the close and save protocols and the
// record sent to the controllers.
#include "common/platform/Registry.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/access/AccessTestHelpers.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/core/Rights.h"
#include "workstation/schedules/DayTimeline.h"
#include "workstation/schedules/TdlgPlageHoraireEdition.h"
#include "workstation/schedules/TfrmHUtilEditionM.h"
#include "workstation/schedules/TfrmHorAutoEdition.h"
#include "workstation/schedules/TfrmHorAutoEditionM.h"
#include "workstation/schedules/TfrmJFeriesEdition.h"
#include "workstation/schedules/TimelineGeometry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTime>
#include <QTimeEdit>
#include <QToolButton>

namespace tess::test {
namespace {

// Schedule times are counted in minutes since midnight, so H(8, 5) is 485 and H(24) would be 1440,
// the end of the day. The editors' steps use the same unit.
constexpr int H(int hours, int minutes = 0) {
    return hours * 60 + minutes;
}

// Picks the editor class in Open as well as the tables and the column prefix in the helpers, so
// one test body can run against both editors.
enum class Kind { Automation, User };

// Fixture for both editors: rows go in through AddSchedule and AddStep, Open shows the window in
// the MDI area, Drag paints, and the results are read from the model, the database, the message
// sink or owner_.
class ScheduleEditorTest : public AccessFixture {
protected:
    // Deleting the key drops what an earlier test wrote.
    // ResolutionComesFromTheRegistryAndTheMenuWritesIt ends with 1 stored, and with that step an x
    // of 101 would stay at 101 instead of going to 100.
    void SetUp() override {
        AccessFixture::SetUp();
        // Every test starts from the default resolution (4 pixels).
        Registry::DeleteKey(Registry::Root::User, ScheduleEditionWindow::SettingsKey);
    }
    // Guarded before the pump: a window that ends itself at its first show is deleted with its
    // frame in it.
    QPointer<ScheduleEditionWindow> Open(Kind kind, qint32 id) {
        // An id of 0 asks the editor to create a new schedule. The returned pointer is null if the
        // window was deleted during Pump, so a test that expects a failed creation checks it
        // before using it.
        ScheduleEditionWindow* editor = nullptr;
        if (kind == Kind::Automation)
            editor = new TfrmHorAutoEditionM(&owner_, id, QPoint(10, 10), session_.get(), context_);
        else
            editor = new TfrmHUtilEditionM(&owner_, id, QPoint(10, 10), session_.get(), context_);
        QPointer<ScheduleEditionWindow> guard = editor;
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return guard;
    }
    // Looks at the MDI frame around the editor, so it holds only for windows placed by Open. A
    // null pointer, meaning the window has already been deleted, counts as closed.
    static bool IsOpen(const QPointer<ScheduleEditionWindow>& editor) {
        return editor && !editor->parentWidget()->isHidden();
    }
    // Clicks any button that may end the window, then lets the pending events run. The window can
    // still be open afterwards when a save is refused, which is why callers check IsOpen.
    void Close(QPushButton* button) {
        button->click();
        Pump();
    }
    // Closes the frame, not the editor, so the close takes the path of the window's close box and
    // not that of the Annuler or Enregistrer button.
    void CloseBox(ScheduleEditionWindow* editor) {
        editor->parentWidget()->close();
        Pump();
    }
    static QString Table(Kind kind) {
        return kind == Kind::Automation ? "T_HORAIRES_AUTOMATISMES_HRA"
                                        : "T_HORAIRES_UTILISATEURS_HRU";
    }
    static QString Prefix(Kind kind) { return kind == Kind::Automation ? "HRA" : "HRU"; }
    // The label is built from the id, so id 2 gives "Horaire 2". The mask holds one bit per
    // sector, and the default 1 puts the schedule in the first sector only.
    void AddSchedule(Kind kind, int id, qint64 mask = 1) {
        const QString p = Prefix(kind);
        Exec(QStringLiteral("INSERT INTO %1 (%2_ID, %2_LIBELLE, %2_VALIDE, %2_SOCIETE)"
                            " VALUES (?, ?, 'O', ?)")
                 .arg(Table(kind), p),
             {id, QStringLiteral("Horaire %1").arg(id), mask});
    }
    // Days count from 1, and an activity of 1 switches on, 0 off. The minute must stay below 1440:
    // 750 gives 12:30, but 1440 would give the invalid QTime(24, 0), so a range up to midnight is
    // stored without its closing step.
    void AddStep(Kind kind, int id, int day, int activity, int minute) {
        const QString sql =
            kind == Kind::Automation
                ? "INSERT INTO T_PAS_AUTOMATISMES_PAA (HRA_ID, PAA_JOUR, PAA_ACTIVITE, PAA_HEURE)"
                  " VALUES (?, ?, ?, ?)"
                : "INSERT INTO T_PAS_UTILISATEURS_PAU (HRU_ID, PAU_JOUR, PAU_ACTIVITE, PAU_HEURE)"
                  " VALUES (?, ?, ?, ?)";
        Exec(sql, {id, day, activity, QTime(minute / 60, minute % 60)});
    }
    // Counts the rows in the database, unlike StoredStepCount of the model, which counts what the
    // open editor holds. Comparing it before and after a close shows whether a save really wrote.
    int StoredSteps(Kind kind, int id) {
        return kind == Kind::Automation
                   ? Scalar(QStringLiteral("SELECT COUNT(*) FROM T_PAS_AUTOMATISMES_PAA WHERE "
                                           "HRA_ID = %1")
                                .arg(id))
                         .toInt()
                   : Scalar(QStringLiteral("SELECT COUNT(*) FROM T_PAS_UTILISATEURS_PAU WHERE "
                                           "HRU_ID = %1")
                                .arg(id))
                         .toInt();
    }
    // A drag with the mouse on a day line, from x to x.
    static void Drag(ScheduleEditionWindow* editor, int day, int from, int to,
                     Qt::MouseButton button = Qt::LeftButton) {
        // Days count from 1 but Images from 0. No mouse move is sent between press and release, so
        // the painted range follows from these two positions alone.
        DayTimeline* line = editor->Images[day - 1];
        QTest::mousePress(line, button, {}, QPoint(from, 20));
        QTest::mouseRelease(line, button, {}, QPoint(to, 20));
    }
    // The steps of one day as the editor holds them, saved or not, each as day, on or off, and
    // minute.
    static std::list<TPasHoraire> Line(ScheduleEditionWindow* editor, int day) {
        return editor->Model().LineSteps(day);
    }
    void SetResolutionValue(const QString& value) {
        Registry::WriteValue(Registry::Root::User, ScheduleEditionWindow::SettingsKey, "Resolution",
                             value);
    }

    // Stands for the window that opened the editor. Its saved list receives the id of each
    // schedule reported as saved, and stays empty when a creation fails.
    RecordingOwner owner_;
};

// The resolution is a step in pixels, and one pixel is 2.5 minutes, so 576 pixels make a day of
// 1440 minutes.
TEST(TimelineGeometryTest, SnapsToTheResolutionHalvesUpwards) {
    struct Case {
        int x, resolution, snapped;
    };
    // With step 4, 101 is 1 past 100 and goes down, while 102 is 2 past and goes up to 104. With
    // step 3 a remainder of 1 is already enough to go up: 100 gives 102, not 99. Step 0 must leave
    // x as it is and must not divide by it.
    for (const Case& c : {Case{101, 4, 100}, Case{102, 4, 104}, Case{199, 4, 200},
                          Case{192, 1, 192}, Case{193, 2, 194}, Case{100, 3, 102}, Case{99, 3, 99},
                          Case{103, 6, 102}, Case{105, 0, 105}})
        EXPECT_EQ(TimelineGeometry::Snap(c.x, c.resolution), c.snapped)
            << c.x << " " << c.resolution;
    EXPECT_EQ(TimelineGeometry::PressMinute(575, 4), 1440);
    // 573 is 1 past 572, so it snaps down, and 572 × 2.5 is 1430. The pixels 574 and 575 snap up
    // to 576, which makes the end of the day reachable although the last pixel is 575.
    EXPECT_EQ(TimelineGeometry::PressMinute(573, 4), 1430);
    EXPECT_EQ(TimelineGeometry::PressMinute(574, 4), 1440); // snapped to 576
    // A range that ends at 1440 shows no end time, so the text stops after the dash.
    EXPECT_EQ(TimelineGeometry::RangeText(H(8), 1440), "8:00 - ");
    EXPECT_EQ(TimelineGeometry::RangeText(H(8, 5), H(17, 30)), "8:05 - 17:30");
}

TEST_F(ScheduleEditorTest, DragsPaintSnappedRangesAndAClickChangesNothing) {
    AddSchedule(Kind::Automation, 1);
    QPointer<ScheduleEditionWindow> editor = Open(Kind::Automation, 1);
    ASSERT_EQ(editor->Resolution, 4);
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Paramétrage horaire automatisme"));
    // 101 snaps to 100 and 199 to 200, which gives 250 and 500 minutes, or 4:10 to 8:20. One
    // painted range counts as two steps out of the 48.
    Drag(editor, 1, 101, 199);
    EXPECT_EQ(Line(editor, 1), (std::list<TPasHoraire>{{1, true, 250}, {1, false, 500}}));
    EXPECT_TRUE(editor->StepsChanged);
    EXPECT_FALSE(editor->Modified); // automation: painting is no modification
    EXPECT_EQ(editor->lbPasHoraires->text(), "2/48");
    EXPECT_EQ(editor->sgPas->item(0, 1)->text(), "Lundi");
    EXPECT_EQ(editor->sgPas->item(1, 3)->text(), "08:20");

    // From the last pixel leftwards: up to the end of the line.
    Drag(editor, 2, 575, 240);
    EXPECT_EQ(Line(editor, 2), (std::list<TPasHoraire>{{2, true, 600}, {2, false, 1440}}));
    // The right button paints off.
    Drag(editor, 2, 400, 480, Qt::RightButton);
    EXPECT_EQ(Line(editor, 2),
              (std::list<TPasHoraire>{
                  {2, true, 600}, {2, false, 1000}, {2, true, 1200}, {2, false, 1440}}));
    // No movement: nothing.
    Drag(editor, 3, 300, 300);
    EXPECT_TRUE(Line(editor, 3).empty());
    EXPECT_TRUE(sink_.Messages().empty());
    Close(editor->btnAnnuler);
}

TEST_F(ScheduleEditorTest, HoverShowsTheMinuteAndTheRangeUnderTheMouse) {
    AddSchedule(Kind::User, 1);
    // The on step has no off step after it, so the range runs from 8:00 to the end of the day.
    AddStep(Kind::User, 1, 1, 1, H(8));
    QPointer<ScheduleEditionWindow> editor = Open(Kind::User, 1);
    DayTimeline* line = editor->Images[0];
    QTest::mouseMove(line, QPoint(575, 10));
    EXPECT_FALSE(editor->edMouse->isHidden());
    EXPECT_EQ(editor->edMouse->text(), "Minuit");
    // 400 × 2.5 is 1000 minutes, or 16:40, which lies inside the range, so lbPlage shows it too.
    QTest::mouseMove(line, QPoint(400, 10));
    EXPECT_EQ(editor->edMouse->text(), "16:40");
    EXPECT_EQ(editor->lbPlage->text(), "8:00 - ");
    EXPECT_FALSE(editor->lbPlage->isHidden());
    // The handlers take the day counted from 1, so this is the same line as Images[0]. 41 snaps to
    // 40, which is 100 minutes or 1:40, before the range starts, so the range text must go away
    // while the minute stays.
    editor->ImageMouseMove(1, 41, 10);
    EXPECT_EQ(editor->edMouse->text(), "1:40");
    EXPECT_TRUE(editor->lbPlage->isHidden());
    editor->ImageMouseLeave(1);
    EXPECT_TRUE(editor->edMouse->isHidden());
    Close(editor->btnAnnuler);
}

TEST_F(ScheduleEditorTest, DoubleClickOpensTheSlotDialogOnlyInsideARange) {
    AddSchedule(Kind::Automation, 1);
    AddStep(Kind::Automation, 1, 1, 1, H(8));
    AddStep(Kind::Automation, 1, 1, 0, H(12));
    QPointer<ScheduleEditionWindow> editor = Open(Kind::Automation, 1);
    int opened = 0;
    // Replaces the modal run of the dialog, which would block the test. The result must be
    // Accepted, otherwise the new times would not be taken over.
    editor->RunSlotDialog = [&](TdlgPlageHoraireEdition& dialog) {
        ++opened;
        EXPECT_EQ(dialog.dtpDebut->time(), QTime(8, 0));
        dialog.SetSlotStart(H(9));
        dialog.SetSlotEnd(H(13));
        dialog.done(QDialog::Accepted);
        return dialog.result();
    };
    // ImageDblClick receives only the day, so the position comes from the last mouse move. Each
    // double click here therefore needs a move before it.
    editor->ImageMouseMove(1, 40, 10); // 1:40
    editor->ImageDblClick(1);
    EXPECT_EQ(opened, 0);
    // 240 × 2.5 is 600 minutes, inside 8:00 to 12:00. The dialog then moves the slot to 9:00 to
    // 13:00, and the old range must be replaced, not joined with the new one to give 8:00 to
    // 13:00.
    editor->ImageMouseMove(1, 240, 10); // 10:00
    editor->ImageDblClick(1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Line(editor, 1), (std::list<TPasHoraire>{{1, true, H(9)}, {1, false, H(13)}}));
    EXPECT_TRUE(editor->StepsChanged);
    EXPECT_FALSE(editor->Modified);
    // After the dialog alone the close box asks nothing and keeps the stored steps.
    CloseBox(editor);
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(
        Scalar("SELECT PAA_HEURE FROM T_PAS_AUTOMATISMES_PAA WHERE PAA_ACTIVITE = 1").toTime(),
        QTime(8, 0));
}

TEST_F(ScheduleEditorTest, CloseBoxAfterPaintingDiscardsForAutomationAndAsksForUsers) {
    for (Kind kind : {Kind::Automation, Kind::User}) {
        AddSchedule(kind, 2);
        QPointer<ScheduleEditionWindow> editor = Open(kind, 2);
        Drag(editor, 1, 100, 200);
        // Source index 0 is Monday and chkJours[1] is Tuesday, so the two steps painted on Monday
        // are copied to day 2 and the editor holds four.
        editor->cbSource->setCurrentIndex(0);
        editor->chkJours[1]->setChecked(true);
        editor->btnAppliquerClick();
        EXPECT_EQ(Line(editor, 2).size(), 2u);
        // The answer has to be scripted before the close, since the question is asked during it.
        // The automation editor never asks, so there the answer stays unused.
        sink_.ScriptAnswer(MessageAnswer::Yes);
        CloseBox(editor);
        EXPECT_FALSE(IsOpen(editor));
        if (kind == Kind::Automation) {
            EXPECT_TRUE(sink_.Messages().empty());
            EXPECT_EQ(StoredSteps(kind, 2), 0);
        } else {
            EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
            // Two steps on Monday and two on Tuesday: answering Yes saves the painted range and
            // the copy alike.
            EXPECT_EQ(StoredSteps(kind, 2), 4);
        }
        // A fresh sink drops the recorded texts, and the unused answer of the automation run,
        // before the next kind starts.
        sink_ = RecordingMessageSink();
    }
}

TEST_F(ScheduleEditorTest, CancellingANewScheduleDeletesItsRow) {
    for (Kind kind : {Kind::Automation, Kind::User}) {
        QPointer<ScheduleEditionWindow> editor = Open(kind, 0);
        // The row is inserted as soon as the window opens, with the first free number, 1 in an
        // empty table. Annuler therefore has to delete it again.
        ASSERT_EQ(editor->RecordId(), 1);
        EXPECT_TRUE(editor->CreatedHere);
        EXPECT_TRUE(editor->Modified);
        EXPECT_EQ(Count(Table(kind)), 1);
        Drag(editor, 1, 100, 200);
        Close(editor->btnAnnuler);
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_EQ(Count(Table(kind)), 0);
        EXPECT_EQ(StoredSteps(kind, 1), 0);
    }
}

TEST_F(ScheduleEditorTest, ACreationWithoutAFreeNumberIsAFailedCreation) {
    for (int id = 1; id <= 100; ++id)
        AddSchedule(Kind::Automation, id);
    // As a view dialog: it ends itself once its first show has been delivered.
    auto* editor = new TfrmHorAutoEdition(&owner_, 0, session_.get(), context_);
    // The window may be deleted as well as hidden when it ends itself, so the wait below accepts
    // either a null guard or an invisible window.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ScheduleEditionWindow> guard = editor;
    editor->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, 5000));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(4)});
    EXPECT_EQ(Count(Table(Kind::Automation)), 100);
    EXPECT_TRUE(owner_.saved.isEmpty());
}

TEST_F(ScheduleEditorTest, AnMdiCreationWithoutAFreeNumberClosesWithItsFrame) {
    // Every number of both kinds taken (100 automation, 128 user schedules).
    for (int id = 1; id <= 100; ++id)
        AddSchedule(Kind::Automation, id);
    for (int id = 1; id <= 128; ++id)
        AddSchedule(Kind::User, id);
    for (Kind kind : {Kind::Automation, Kind::User}) {
        for (int run = 0; run < 50; ++run) {
            // Each attempt reports its own message, so the sink is emptied first and the check
            // below sees exactly one text per run.
            sink_.Clear();
            QPointer<ScheduleEditionWindow> editor = Open(kind, 0);
            // Delivers the pending deleteLater calls at once. Without this the guard could still
            // point to a window that is closed but not yet deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(editor) << "run " << run;
            ASSERT_TRUE(Area()->subWindowList().isEmpty()) << "run " << run;
            ASSERT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(4)}) << "run " << run;
        }
    }
    EXPECT_EQ(Count(Table(Kind::Automation)), 100);
    EXPECT_EQ(Count(Table(Kind::User)), 128);
    EXPECT_TRUE(owner_.saved.isEmpty());
}

TEST_F(ScheduleEditorTest, ResolutionComesFromTheRegistryAndTheMenuWritesIt) {
    AddSchedule(Kind::Automation, 1);
    // 0 switches snapping off. 101 × 2.5 is 252.5 and the fraction is cut, so the minute is 252.
    SetResolutionValue("0");
    QPointer<ScheduleEditionWindow> editor = Open(Kind::Automation, 1);
    EXPECT_EQ(editor->Resolution, 0);
    Drag(editor, 1, 101, 199);
    EXPECT_EQ(Line(editor, 1).front().minute, 252); // 101 × 2.5, unsnapped
    Close(editor->btnAnnuler);

    SetResolutionValue("3");
    editor = Open(Kind::Automation, 1);
    EXPECT_EQ(editor->Resolution, 3);
    EXPECT_TRUE(editor->ResolutionItems[2]->isChecked()); // "10"
    // With step 3, 100 goes to 102 and 200 to 201. 102 × 2.5 is 255, and 201 × 2.5 is 502.5, cut
    // to 502.
    Drag(editor, 1, 100, 200);                            // 102 and 201
    EXPECT_EQ(Line(editor, 1), (std::list<TPasHoraire>{{1, true, 255}, {1, false, 502}}));
    // The position in the menu is not the pixel step: item 3 sets 6, and item 0 further down sets
    // 1. The stored value is the pixel step.
    editor->ResolutionItems[3]->trigger(); // "15"
    EXPECT_EQ(editor->Resolution, 6);
    EXPECT_EQ(
        Registry::ReadValue(Registry::Root::User, ScheduleEditionWindow::SettingsKey, "Resolution"),
        std::optional<QString>("6"));
    Close(editor->btnAnnuler);

    // The user editor shares the value and writes it too.
    AddSchedule(Kind::User, 1);
    editor = Open(Kind::User, 1);
    EXPECT_EQ(editor->Resolution, 6);
    EXPECT_TRUE(editor->ResolutionItems[3]->isChecked());
    editor->ResolutionItems[0]->trigger();
    EXPECT_EQ(
        Registry::ReadValue(Registry::Root::User, ScheduleEditionWindow::SettingsKey, "Resolution"),
        std::optional<QString>("1"));
    Close(editor->btnAnnuler);
}

// The limit is checked on the total the copy would give: the source day once for itself and once
// per ticked day, plus the steps of the days that are neither source nor target.
TEST_F(ScheduleEditorTest, DuplicationBeyond48StepsIsRefused) {
    AddSchedule(Kind::Automation, 1);
    // Monday: 10 on ranges = 20 steps; Tuesday 8 steps.
    for (int i = 0; i < 10; ++i) {
        AddStep(Kind::Automation, 1, 1, 1, H(i * 2));
        AddStep(Kind::Automation, 1, 1, 0, H(i * 2 + 1));
    }
    for (int i = 0; i < 4; ++i) {
        AddStep(Kind::Automation, 1, 2, 1, H(i * 2));
        AddStep(Kind::Automation, 1, 2, 0, H(i * 2 + 1));
    }
    QPointer<ScheduleEditionWindow> editor = Open(Kind::Automation, 1);
    editor->cbSource->setCurrentIndex(0);
    // (1 + 1) × 20 + 8 = 48: accepted.
    editor->chkJours[2]->setChecked(true);
    editor->btnAppliquerClick();
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(Line(editor, 3).size(), 20u);
    EXPECT_EQ(editor->lbPasHoraires->text(), "48/48");
    // One more day: (2 + 1) × 20 + 8 = 68.
    editor->chkJours[3]->setChecked(true);
    editor->btnAppliquerClick();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(106)});
    EXPECT_TRUE(Line(editor, 4).empty());
    Close(editor->btnAnnuler);
}

TEST_F(ScheduleEditorTest, PaintingPast48StepsKeepsThemAndTheSaveRefuses) {
    AddSchedule(Kind::User, 1);
    QPointer<ScheduleEditionWindow> editor = Open(Kind::User, 1);
    // Each drag paints 8 pixels, or 20 minutes, and leaves 12 pixels free before the next, so the
    // ranges never merge and each adds two steps. 24 ranges make exactly 48, and the 25th makes
    // 50.
    for (int i = 0; i < 25; ++i)
        Drag(editor, 1, 20 * i + 4, 20 * i + 12);
    EXPECT_EQ(editor->Model().StoredStepCount(), 50);
    EXPECT_FALSE(editor->GridWithinLimit);
    EXPECT_EQ(sink_.Texts().count(MessageTable::Textes(106)), 1); // the 25th range
    // The painting has already left one such message. A fresh sink makes sure that the text found
    // below comes from the save.
    sink_ = RecordingMessageSink();
    Close(editor->btnValider);
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(106)});
    EXPECT_EQ(StoredSteps(Kind::User, 1), 0);
    Close(editor->btnAnnuler);
}

// Steps that failed to load are not rewritten from what the lines show: the stored ones the
// operator never saw would go.
TEST_F(ScheduleEditorTest, ASaveAfterAFailedStepReadMayNotRewriteTheSteps) {
    AddSchedule(Kind::Automation, 1);
    AddStep(Kind::Automation, 1, 1, 1, H(8));
    AddStep(Kind::Automation, 1, 1, 0, H(12));
    AddStep(Kind::Automation, 1, 2, 1, H(8));
    AddStep(Kind::Automation, 1, 2, 0, H(12));
    // Without this column the step query fails when the window opens. The editor reports it but
    // stays open with empty day lines, although four steps are stored.
    Exec("ALTER TABLE T_PAS_AUTOMATISMES_PAA DROP PAA_ACTIVITE");
    QPointer<ScheduleEditionWindow> editor = Open(Kind::Automation, 1);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    ASSERT_TRUE(IsOpen(editor));
    // The table is whole again: only what the window read is missing.
    Exec("ALTER TABLE T_PAS_AUTOMATISMES_PAA ADD PAA_ACTIVITE SMALLINT");
    // Painting changes the steps, so a save would now want to write them. Rewriting from the lines
    // would leave only these two steps in place of the four stored ones.
    Drag(editor, 3, 101, 199);
    sink_ = RecordingMessageSink();
    Close(editor->btnValider);
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    EXPECT_EQ(StoredSteps(Kind::Automation, 1), 4);
    Close(editor->btnAnnuler);
}

TEST_F(ScheduleEditorTest, SaveMessagesComeLabelFirstThenTheStepLimit) {
    AddSchedule(Kind::Automation, 1);
    QPointer<ScheduleEditionWindow> editor = Open(Kind::Automation, 1);
    // Set by hand, with nothing painted, so that the step limit would refuse all three saves. The
    // first two must still report the label, which shows that it is checked first; only "Nuit"
    // gets as far as the limit.
    editor->GridWithinLimit = false;
    for (const auto& [label, text] : std::vector<std::pair<QString, int>>{
             {QString(), 7}, {QString::fromUtf8("Été"), 8}, {QStringLiteral("Nuit"), 106}}) {
        editor->edLibelle->setText(label);
        Close(editor->btnValider);
        EXPECT_TRUE(IsOpen(editor));
        EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(text)}) << text;
        sink_ = RecordingMessageSink();
    }
    Close(editor->btnAnnuler);
}

TEST_F(ScheduleEditorTest, LastSectorIsKeptForARestrictedOperatorOnly) {
    // 0b01 limits the operator to the first sector, while -1 has every bit set and stands for no
    // limit. The schedule itself belongs to the first sector only, so unticking it leaves none.
    for (const qint32 operatorMask : {0b01, -1}) {
        Exec("DELETE FROM " + Table(Kind::Automation));
        AddSchedule(Kind::Automation, 1, 0b01);
        LogIn(2, operatorMask, "settings_automationSchedules", RightModify);
        QPointer<ScheduleEditionWindow> editor = Open(Kind::Automation, 1);
        ASSERT_GE(editor->lboxSocietes->count(), 1);
        editor->lboxSocietes->item(0)->setCheckState(Qt::Unchecked);
        if (operatorMask == -1) {
            EXPECT_TRUE(sink_.Messages().empty());
            EXPECT_EQ(editor->SectorMask, 0);
        } else {
            EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Infos(76)});
            // The refused change must also be undone on screen, so the tick comes back. The
            // unrestricted operator may go down to a mask of 0.
            EXPECT_EQ(editor->lboxSocietes->item(0)->checkState(), Qt::Checked);
        }
        Close(editor->btnAnnuler);
        sink_ = RecordingMessageSink();
        // Removes the rights of operator 2, so that the next LogIn for the same number starts
        // without the old row.
        app_.Exec("delete from RIGHTS where OPERATOR_ID = 2", {});
    }
}

TEST_F(ScheduleEditorTest, SaveSendsTheRecordToBothControllersAndPostsRecordSaved) {
    SwitchLiveUpdateOn();
    // The second controller's rows are filled with the identity, address and port of loopback
    // controller b, so that the save reaches it as well as the first one.
    const TControllerIdentity b = controllers_.Identity(controllers_.b, "Quai");
    Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (2, 'Quai')");
    Exec("INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_,"
         " ADRESSE_IP, PORT, ENCRYPT) VALUES (2, ?, ?, ?, ?, ?, ?, ?)",
         {b.COD_DISTANT, b.COD_UTIL, b.REFERENCE, b.VERSION_, b.ADRESSE_IP, b.PORT, b.ENCRYPT});
    Exec("UPDATE CONNEXION SET CENT_TCP_IP = 'OONNNNNNNN'");
    Exec("INSERT INTO T_JOURS_FERIES_FER (FER_ID, FER_LIBELLE, FER_VALIDE, FER_SOCIETE)"
         " VALUES (3, 'Noel', 'O', 1)");
    AddSchedule(Kind::Automation, 5);
    QPointer<ScheduleEditionWindow> editor = Open(Kind::Automation, 5);
    ASSERT_FALSE(editor->Label_Maj_Auto->isHidden());
    // Entry 0 is a fixed text and entry 1 is the holiday group inserted above. Choosing a group is
    // what makes btnVueHoraires visible.
    ASSERT_EQ(editor->cbJoursFeries->count(), 2);
    EXPECT_EQ(editor->cbJoursFeries->itemText(0), MessageTable::Textes(26));
    editor->cbJoursFeries->setCurrentIndex(1);
    editor->cbJoursFeriesChange();
    EXPECT_FALSE(editor->btnVueHoraires->isHidden());
    Drag(editor, 1, 192, 288); // 8:00 - 12:00

    // While an update is running the save has to be refused before anything is written: the window
    // stays open and no step is stored. Once Busy is cleared, the same window can save.
    LiveUpdate().Busy = true;
    Close(editor->btnValider);
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(172)});
    EXPECT_EQ(StoredSteps(Kind::Automation, 5), 0);
    LiveUpdate().Busy = false;
    sink_ = RecordingMessageSink();

    Close(editor->btnValider);
    EXPECT_FALSE(IsOpen(editor));
    // The sending goes on after the window has closed, so the payloads may be read only when the
    // update has finished.
    ASSERT_TRUE(WaitUntilFree());
    EXPECT_EQ(owner_.saved, QList<qint64>{5});
    EXPECT_EQ(StoredSteps(Kind::Automation, 5), 2);
    EXPECT_EQ(Scalar("SELECT FER_ID FROM T_HORAIRES_AUTOMATISMES_HRA WHERE HRA_ID = 5").toInt(), 3);
    for (auto* controller : {&controllers_.a, &controllers_.b}) {
        const QList<QByteArray> payloads = TwoControllers::Payloads(*controller);
        // Must hold before payloads[0] is read, and shows that each controller was sent the record
        // just once.
        ASSERT_EQ(payloads.size(), 1);
        const QByteArray record = payloads[0].left(ScheduleModel::RecordLength);
        // left returns fewer bytes when the payload is too short, so the size has to be checked as
        // well.
        EXPECT_EQ(record.size(), ScheduleModel::RecordLength);
        EXPECT_EQ(record.left(6).toHex(), "0411000400a7");
        // Each step takes three bytes, the last two being the hour and the minute: 08 00 is 8:00,
        // and 0c 00 is 12:00.
        EXPECT_EQ(record.mid(6 + 23, 6).toHex(), "110800120c00"); // Monday 8:00 on, 12:00 off
    }
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(ScheduleEditorTest, WithoutRightOrSectorsEnregistrerIsDisabledAndTheCloseDiscards) {
    struct Case {
        qint32 operatorMask;
        qint32 rights;
    };
    // The first operator shares the schedule's sector but may only consult; the second may modify
    // but belongs to another sector. Either lack alone must disable the save.
    for (const Case& c : {Case{0b01, RightConsult}, Case{0b10, RightModify}}) {
        Exec("DELETE FROM " + Table(Kind::User));
        AddSchedule(Kind::User, 1, 0b01);
        LogIn(2, c.operatorMask, "settings_usersSchedules", c.rights);
        QPointer<ScheduleEditionWindow> editor = Open(Kind::User, 1);
        EXPECT_FALSE(editor->btnValider->isEnabled());
        Drag(editor, 1, 100, 200); // may paint
        // Painting marks the user editor as modified, yet the close box asks nothing here, since
        // the operator could not save anyway.
        EXPECT_TRUE(editor->Modified);
        CloseBox(editor);
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_TRUE(sink_.Messages().empty());
        EXPECT_EQ(StoredSteps(Kind::User, 1), 0);
        app_.Exec("delete from RIGHTS where OPERATOR_ID = 2", {});
    }
}

TEST_F(ScheduleEditorTest, HolidayButtonOpensTheGroupAndRefillsOnOk) {
    Exec("INSERT INTO T_JOURS_FERIES_FER (FER_ID, FER_LIBELLE, FER_VALIDE, FER_SOCIETE)"
         " VALUES (3, 'Noel', 'O', 1)");
    AddSchedule(Kind::User, 1);
    Exec("UPDATE T_HORAIRES_UTILISATEURS_HRU SET FER_ID = 3");
    QPointer<ScheduleEditionWindow> editor = Open(Kind::User, 1);
    ASSERT_EQ(editor->cbJoursFeries->currentIndex(), 1);
    int runs = 0;
    // Takes the place of the modal run. The holiday window is shown and its events are processed
    // before its record number is read, then it is saved through its own handler, so the result
    // returned is that of a real save.
    editor->RunHolidayEditor = [&](TfrmJFeriesEdition& holiday) {
        ++runs;
        holiday.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(holiday.RecordId(), 3);
        holiday.edLibelle->setText("Paques");
        holiday.btnValiderClick();
        return holiday.result();
    };
    editor->btnVueHorairesClick();
    EXPECT_EQ(runs, 1);
    // The list must be read again after the save to show the new label, and the group chosen
    // before must still be selected afterwards.
    EXPECT_EQ(editor->cbJoursFeries->itemText(1), "Paques");
    EXPECT_EQ(editor->cbJoursFeries->currentIndex(), 1);
    Close(editor->btnAnnuler);
}

} // namespace
} // namespace tess::test
