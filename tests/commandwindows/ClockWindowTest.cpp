// The controller clock window against simulated controllers: the rows of CENTRALES, the query
// to every target, the mode, date and time of each answer, the 13-byte command of each mode
// with its journal entry, and the rows that an acknowledgement updates.
#include "common/commands/TCommandFrame.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TForm_Cde_Centrales.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;
using Clock = tess::TForm_Cde_Centrales;

namespace {

// Mode letter, 05/03/2024 10:20:30, next change 31/03/2024.
QByteArray ClockStates(char mode) {
    // Each number is one binary byte and years carry two digits, so 24 is read as 2024. The answer
    // has ten bytes: the letter, six for the date and time, three for the next change.
    return QByteArray(1, mode) + tess::test::Bytes({24, 3, 5, 10, 20, 30, 24, 3, 31});
}

class ClockWindowTest : public CommandWindowFixture {
protected:
    // Controllers 1 to `count` on simulators 0 to count - 1, each answering the clock query.
    void AddControllers(int count) {
        // Three labels allow a count of three at most, since labels.at(3) would be out of range. A
        // test that wants another answer from a simulator sets it after AddControllers and before
        // opening the window.
        static const QStringList labels{"Hall", "Parking", "Stock"};
        for (int i = 0; i < count; ++i) {
            AddController(i + 1, labels.at(i), i);
            controllers_.answers[i].SetStates(ocClock, ClockStates('O'));
        }
        LinkOn();
    }

    // Waits until the clock query has ended and consumes that end, so the next WaitForEnd in a
    // test belongs to the command it sends. The command group must be enabled by then, otherwise a
    // click on the button would do nothing.
    std::unique_ptr<Clock> OpenAnswered() {
        auto window = Open<Clock>();
        EXPECT_TRUE(WaitForEnd());
        EXPECT_TRUE(window->GroupBox_Commande->isEnabled());
        return window;
    }
};

TEST_F(ClockWindowTest, ASiteWithoutControllersShowsOneEmptyRowAndSendsNothing) {
    LinkOn();
    auto window = Open<Clock>();
    EXPECT_EQ(window->Grid->rowCount(), 1);
    EXPECT_EQ(Cell(*window, 0, Clock::colNumber), "");
    // The cell states have the same shape as the grid: the one blank row and the six columns.
    EXPECT_EQ(window->States().Rows(), 1);
    EXPECT_EQ(window->States().Columns(), 6);
    EXPECT_TRUE(NothingSent());
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_FALSE(window->Grid->isEnabled());
    EXPECT_EQ(Status(*window), "Attente de transmission");
    EXPECT_EQ(window->windowTitle(),
              QString::fromUtf8("Commande mise à jour heure et date centrales."));

    // Shown at its own size, every column title is whole, the two lines of the last one too,
    // in French and with the Spanish titles, and the six columns fit the grid: none is cut at
    // its edge.
    for (const QString& last : {QString::fromUtf8("Prochain changement\ndate été ou hiver"),
                                QString::fromUtf8("Próximo cambio\nfecha verano o invierno")}) {
        window->Grid->horizontalHeaderItem(Clock::colChange)->setText(last);
        // Showing the window again makes it go through its show handling with the new title, and
        // the events must be processed before the section widths are read.
        window->hide();
        window->show();
        QCoreApplication::processEvents();
        const QHeaderView* titles = window->Grid->horizontalHeader();
        int right = 0;
        for (int column = 0; column < window->Grid->columnCount(); ++column) {
            // The size hint is the width the title needs, so a narrower section would cut the
            // text. The sum of the sections is then held against the viewport, which is the
            // visible part of the grid.
            EXPECT_GE(titles->sectionSize(column), titles->sectionSizeHint(column)) << column;
            right += titles->sectionSize(column);
        }
        EXPECT_LE(right, window->Grid->viewport()->width()) << last.toStdString();
    }
}

TEST_F(ClockWindowTest, OnlyTheAnsweringTargetsRowFills) {
    AddControllers(2);
    controllers_.answers[1].SetAnswer(ocClock, "NACK"); // answered, but no query answer
    auto window = Open<Clock>();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(controllers_.answers[0].Heads(), QList<QByteArray>{TCommandFrame::ClockQuery()});
    EXPECT_EQ(controllers_.answers[1].Heads(), QList<QByteArray>{TCommandFrame::ClockQuery()});
    EXPECT_EQ(Cell(*window, 0, Clock::colMode), "Synchronisation PC");
    EXPECT_EQ(Cell(*window, 0, Clock::colDate), "05/03/2024");
    EXPECT_EQ(Cell(*window, 0, Clock::colTime), "10:20:30");
    EXPECT_EQ(Cell(*window, 0, Clock::colChange), "31/03/2024");
    // The second controller did answer, so the transmission ends normally, but its row must stay
    // blank from the mode to the next change.
    for (int column = Clock::colMode; column <= Clock::colChange; ++column)
        EXPECT_EQ(Cell(*window, 1, column), "") << column;
    EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
    EXPECT_EQ(StatusColour(*window),
              window->FrameExploitation->palette().color(QPalette::WindowText));
    EXPECT_TRUE(window->GroupBox_Commande->isEnabled());
    EXPECT_FALSE(window->Grid->isEnabled()); // it only displays
}

TEST_F(ClockWindowTest, ModeLettersOfTheAnswer) {
    AddControllers(3);
    controllers_.answers[1].SetStates(ocClock, ClockStates('S'));
    controllers_.answers[2].SetStates(ocClock, ClockStates('X'));
    auto window = Open<Clock>();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Cell(*window, 1, Clock::colMode), "Serveur de temps");
    EXPECT_EQ(Cell(*window, 2, Clock::colMode), ""); // unknown letter: no mode
    EXPECT_EQ(Cell(*window, 2, Clock::colDate), "05/03/2024");
    EXPECT_EQ(Cell(*window, 2, Clock::colTime), "10:20:30");
}

// The letter is expected as the seventh byte of the command. The journal number is the action plus
// the language offset, so 121 with offset 1000 is looked up as 1121.
struct ModeCase {
    Clock::Mode mode;
    char letter;
    int action;
    int languageOffset;
};

// Each ModeCase runs as a test of its own, with a fresh site, session and set of simulators from
// the fixture.
class ClockCommandTest : public ClockWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ClockCommandTest, CommandBytesJournalAndRows) {
    const ModeCase& c = GetParam();
    // The command context reads this member through a lambda at each call, so a value set after
    // SetUp still takes effect.
    languageOffset_ = c.languageOffset;
    AddControllers(1);
    auto window = OpenAnswered();
    QRadioButton* radio = c.mode == Clock::modeManual       ? window->RadioManual
                          : c.mode == Clock::modeTimeServer ? window->RadioTimeServer
                                                            : window->RadioSynchronised;
    radio->setChecked(true);
    EXPECT_EQ(window->DateTimePicker_Date->isEnabled(), c.mode == Clock::modeManual);
    // The manual date differs from the workstation clock set below, so the bytes sent reveal which
    // source was used: 25/12/2025 08:09:10 comes from the pickers, 14/07/2024 23:59:58 from the
    // clock.
    const QDate date = c.mode == Clock::modeManual ? QDate(2025, 12, 25) : QDate(2024, 7, 14);
    const QTime time = c.mode == Clock::modeManual ? QTime(8, 9, 10) : QTime(23, 59, 58);
    if (c.mode == Clock::modeManual) {
        window->DateTimePicker_Date->setDate(date);
        window->DateTimePicker_Heure->setTime(time);
    }
    // No timer tick is given and no events are processed between this line and the click, so in
    // the two automatic modes the command has to take the time at the click itself.
    now_ = QDateTime(QDate(2024, 7, 14), QTime(23, 59, 58));

    window->Button_Valide_Commande->click();
    // The commands are locked as soon as one is sent, and CommandSent holds until the end of the
    // transmission; both are checked again in the opposite state after the wait.
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_TRUE(window->CommandSent());
    ASSERT_TRUE(WaitForEnd());

    // The query sent on opening came first, so the last frame is the command. Only its first 13
    // bytes are compared. In manual mode the last seven of these are 'N', 25, 12, 25, 8, 9, 10.
    const QByteArray sent = controllers_.answers[0].Frames().last();
    EXPECT_EQ(sent.left(13),
              Bytes({0x08, 0x01, 0x01, 0, 0, 0, c.letter, date.year() % 100, date.month(),
                     date.day(), time.hour(), time.minute(), time.second()}));
    // Exactly one journal row is expected, with empty parameters.
    EXPECT_EQ(JournalParameters(c.action + c.languageOffset), QStringList{""});
    EXPECT_EQ(Cell(*window, 0, Clock::colDate), date.toString("dd/MM/yyyy"));
    EXPECT_EQ(Cell(*window, 0, Clock::colTime), time.toString("HH:mm:ss"));
    EXPECT_EQ(Cell(*window, 0, Clock::colChange), "31/03/2024"); // not touched
    EXPECT_EQ(Status(*window), QString::fromUtf8("commande exécutée"));
    EXPECT_TRUE(window->GroupBox_Commande->isEnabled());
    EXPECT_FALSE(window->CommandSent());
}

// The last two cases repeat two modes with offset 1000, which moves their journal numbers to 1121
// and 1123 and leaves the command bytes as they were.
INSTANTIATE_TEST_SUITE_P(Modes, ClockCommandTest,
                         ::testing::Values(ModeCase{Clock::modeSynchronised, 'O', 121, 0},
                                           ModeCase{Clock::modeTimeServer, 'S', 122, 0},
                                           ModeCase{Clock::modeManual, 'N', 123, 0},
                                           ModeCase{Clock::modeSynchronised, 'O', 121, 1000},
                                           ModeCase{Clock::modeManual, 'N', 123, 1000}));

TEST_F(ClockWindowTest, AcknowledgedByTwoOfThreeUpdatesTwoRows) {
    AddControllers(3);
    auto window = OpenAnswered();
    // The refusal is set only after the query has been answered. Set earlier, it would also hit
    // the query, and the row would not hold the old date that has to survive the command.
    controllers_.answers[1].Refuse(ocClock);
    now_ = QDateTime(QDate(2024, 7, 14), QTime(9, 0, 0));
    // No radio button is touched, so the window must start in a mode that sends the workstation
    // clock rather than the pickers' own values.
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Cell(*window, 0, Clock::colDate), "14/07/2024");
    EXPECT_EQ(Cell(*window, 1, Clock::colDate), "05/03/2024");
    EXPECT_EQ(Cell(*window, 1, Clock::colTime), "10:20:30");
    EXPECT_EQ(Cell(*window, 2, Clock::colDate), "14/07/2024");
    EXPECT_EQ(Cell(*window, 2, Clock::colTime), "09:00:00");
}

TEST_F(ClockWindowTest, ThePickersFollowTheWorkstationClockExceptInManual) {
    AddControllers(1);
    auto window = OpenAnswered();
    now_ = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    // The tick is called directly, so the test need not wait for the real one-second timer.
    window->Timer_Synchro_PCTimer();
    EXPECT_EQ(window->DateTimePicker_Date->date(), QDate(2024, 1, 2));
    EXPECT_EQ(window->DateTimePicker_Heure->time(), QTime(3, 4, 5));
    EXPECT_FALSE(window->DateTimePicker_Heure->isEnabled());

    window->RadioManual->setChecked(true);
    EXPECT_TRUE(window->DateTimePicker_Heure->isEnabled());
    EXPECT_TRUE(window->DateTimePicker_Date->isEnabled());
    now_ = QDateTime(QDate(2024, 6, 7), QTime(8, 9, 10));
    window->Timer_Synchro_PCTimer();
    // The clock already says 08:09:10, but in manual mode a tick must not overwrite what the
    // operator is entering, so the earlier 03:04:05 remains.
    EXPECT_EQ(window->DateTimePicker_Heure->time(), QTime(3, 4, 5));

    window->RadioSynchronised->setChecked(true);
    EXPECT_FALSE(window->DateTimePicker_Heure->isEnabled());
    // Back in synchronised mode, the next tick replaces the kept values with the clock's.
    window->Timer_Synchro_PCTimer();
    EXPECT_EQ(window->DateTimePicker_Date->date(), QDate(2024, 6, 7));
    EXPECT_EQ(window->DateTimePicker_Heure->time(), QTime(8, 9, 10));
    // Passing through manual mode does not stop the timer; its ticks just leave the pickers alone.
    EXPECT_TRUE(window->Timer_Synchro_PC->isActive());
    EXPECT_EQ(window->Timer_Synchro_PC->interval(), 1000);
}

TEST_F(ClockWindowTest, ACommandEveryControllerRefusesLeavesTheFramesTextAndItsJournalRow) {
    AddControllers(2);
    auto window = OpenAnswered();
    // Set after the opening query, so only the command fails. The status then names the controller
    // by its label, in red, and the command group stays disabled.
    controllers_.answers[0].Fail(ocClock);
    window->RadioTimeServer->setChecked(true);
    window->Button_Valide_Commande->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Status(*window), QString::fromUtf8("Hall, erreur commande"));
    EXPECT_EQ(StatusColour(*window), QColor(255, 0, 0));
    EXPECT_FALSE(window->GroupBox_Commande->isEnabled());
    EXPECT_EQ(Cell(*window, 0, Clock::colDate), "05/03/2024");
    // The journal keeps one row for the command even though it failed.
    EXPECT_EQ(JournalParameters(122).size(), 1);
}

} // namespace
