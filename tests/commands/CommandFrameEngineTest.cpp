// The command frame's engine against one to three simulated controllers: its status texts, the
// status check inside the login, answers stored whole, the end message that goes to the
// embedding window alone, and a Send refused while a dispatch runs. The visit order, refusals
// and the watchdog of the shared dispatcher are tested with it in tests/dispatch.
#include "common/commands/CommandFrameEngine.h"
#include "common/commands/TCommandAnswer.h"
#include "common/commands/TCommandFrame.h"
#include "common/platform/MessageSink.h"
#include "tests/commands/CommandControllers.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace tess;
using tess::test::CommandControllers;
using tess::test::EmbeddingWindow;
using tess::test::EndMessageCounter;
using tess::test::FrameAction;
using tess::test::FrameMatch;

namespace {

// Longest wait for the end of a dispatch. It has to stay above the 3000 ms watchdog set in SetUp,
// or a dispatch that the watchdog ends would be taken for one that never ended.
constexpr int kWaitMs = 10000;

class CommandFrameEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controllers_.ok);
        engine_.Dispatcher().SetWatchdogInterval(3000);
        // Keeps the status lines in the order they were shown and drops their colour. Tests that
        // care about the colour ask the engine for it.
        QObject::connect(&engine_, &CommandFrameEngine::StatusChanged,
                         [this](const QString& line, TStatusColour) { lines_ << line; });
        // Installed on the application, the filter sees events before the object they are meant
        // for does, so allEnds_ also counts an end message that goes to a wrong receiver.
        QCoreApplication::instance()->installEventFilter(&allEnds_);
    }
    // Runs before the members are destroyed, so the application no longer calls the filter while
    // the fixture is being taken apart.
    void TearDown() override { QCoreApplication::instance()->removeEventFilter(&allEnds_); }

    // One controller of a test: its number in the engine, counted from 1, and the simulator that
    // plays it, counted from 0. The two are independent: {5, 1, "Parking"} is controller 5 played
    // by simulator B.
    struct Target {
        int number;
        int simulator; // -1: a port nobody listens on
        const char* label;
    };

    // Replaces the whole target table. Controller n goes to index n - 1, so the number must be at
    // least 1; {5, 1, "Parking"} fills index 4. Entries not named keep an empty identity and are
    // not targets.
    void SetTargets(std::initializer_list<Target> targets) {
        TControllerIdentities identities;
        for (const Target& target : targets)
            identities[static_cast<std::size_t>(target.number - 1)] =
                controllers_.Identity(target.simulator, target.label);
        engine_.Dispatcher().SetTargets(identities);
    }

    // Waits for the end message, then lets late events show a second one if any.
    bool WaitForEnd(int ends = 1) {
        // `ends` is the total since the test began, because doneCount is never set back: a test's
        // second dispatch must ask for 2. The wait accepts more ends than asked, then the exact
        // comparison after the 50 ms pause fails if one came too many.
        const bool ended = QTest::qWaitFor([&] { return window_.doneCount >= ends; }, kWaitMs);
        QTest::qWait(50);
        return ended && window_.doneCount == ends && !engine_.IsDispatching();
    }

    // Frames the simulator received, oldest first. The login is the first one, so a controller
    // that also got one command shows two.
    QList<QByteArray> Received(int simulator) const {
        return controllers_.simulators[static_cast<std::size_t>(simulator)].ReceivedPlain();
    }

    CommandControllers controllers_;
    RecordingMessageSink sink_;
    EmbeddingWindow window_;
    EndMessageCounter allEnds_;
    // Holds sink_ and the address of window_, so both are declared before it and outlive it. The
    // database function hands out an invalid connection: these tests run without a database.
    CommandFrameEngine engine_{sink_, [] { return QSqlDatabase(); }, &window_};
    QStringList lines_;
};

// Checks the path from a status to its place in the list and from there to the text. Two pairs
// share a text: LoginOther with SocketOther, and SocketConnect with SocketAccept.
TEST(CommandFrameTextsTest, EveryStepAndFailureHasItsText) {
    struct {
        TDispatchStatus status;
        const char* text;
    } cases[] = {
        {TDispatchStatus::Connecting, "attente connexion. Patienter"},
        {TDispatchStatus::LoginSent, "envoi identification"},
        {TDispatchStatus::FrameSent, "envoi paramètres"},
        {TDispatchStatus::LoginHardware, "erreur équipement"},
        {TDispatchStatus::LoginBusy, "accès refusé, occupé"},
        {TDispatchStatus::LoginOther, "erreur dialogue"},
        {TDispatchStatus::SocketOther, "erreur dialogue"},
        {TDispatchStatus::CommandError, "erreur commande"},
        {TDispatchStatus::SocketConnect, "erreur connexion"},
        {TDispatchStatus::SocketAccept, "erreur connexion"},
        {TDispatchStatus::SocketGeneral, "erreur général"},
        {TDispatchStatus::SocketSend, "erreur écriture"},
        {TDispatchStatus::SocketReceive, "erreur réception"},
        {TDispatchStatus::SocketDisconnect, "erreur déconnection"},
        {TDispatchStatus::NoAnswer, "pas de réponse"},
        {TDispatchStatus::LoginPassword, "erreur identification"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandFrameEngine::Texts().at(CommandFrameEngine::TextOf(c.status)),
                  QString::fromUtf8(c.text));
    }
    // The 16 statuses above lead to 14 different texts, fewer than the list holds. The fixed size
    // makes a text added or removed show up here.
    EXPECT_EQ(CommandFrameEngine::Texts().size(), 18);
    EXPECT_TRUE(CommandFrameEngine::Texts().at(CommandFrameEngine::txtUnused).isEmpty());
}

TEST_F(CommandFrameEngineTest, StepsOfEachControllerAreShownWithItsLabel) {
    SetTargets({{2, 0, "Hall"}, {5, 1, "Parking"}});

    // The last argument chooses the controllers: 0 queues all the targets, a number queues that
    // controller alone.
    ASSERT_TRUE(engine_.Send(TCommandFrame::CrisisCommand(true), lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    // The list is compared whole, which also proves that the second controller is contacted only
    // after the first is finished, and that a successful end adds no line of its own.
    EXPECT_EQ(lines_,
              (QStringList{"Hall, attente connexion. Patienter", "Hall, envoi identification",
                           QString::fromUtf8("Hall, envoi paramètres"),
                           "Parking, attente connexion. Patienter", "Parking, envoi identification",
                           QString::fromUtf8("Parking, envoi paramètres")}));
    EXPECT_TRUE(engine_.AllAcknowledged());
    EXPECT_EQ(controllers_.order, (QStringList{"A", "B"}));
    for (const int n : {2, 5})
        EXPECT_TRUE(TCommandAnswer(engine_.Slot(n)).IsAcknowledged()) << n;
}

// --- failures of controller 5, with controller 7 queued after it

struct FailureCase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits
    // only.
    const char* name;
    int operation;      // the frame the controller answers badly
    QByteArray answer;  // empty: no answer at all
    const char* status; // the status line at the end, in red
    // 0 when the login already fails, 1 when the command is answered badly, 2 when it is left
    // unanswered and sent again.
    int commandsSent;   // the command frame reached the controller (a resend counts)
};

class CommandFrameFailureTest : public CommandFrameEngineTest,
                                public ::testing::WithParamInterface<FailureCase> {};

// Whatever the failure, the dispatch stops at controller 5: its label is on the last line, and
// controller 7, still waiting for its turn, is never connected to.
TEST_P(CommandFrameFailureTest, ShownWithTheLabelAndTheDispatchEnds) {
    const FailureCase& c = GetParam();
    SetTargets({{5, 1, "Parking"}, {7, 2, "Stock"}});
    // Shortened because NoAnswerTwice has to sit through the silence after the command and again
    // after the resend.
    engine_.Dispatcher().SetWatchdogInterval(300);
    auto& controller = controllers_.simulators[1].Controller();
    // The rule has to hold for the resend too, or NoAnswerTwice would get a normal answer to its
    // second command and the dispatch would succeed.
    controller.Script(FrameMatch::Operation(c.operation),
                      c.answer.isEmpty() ? FrameAction::Silent() : FrameAction::Reply(c.answer),
                      -1);

    ASSERT_TRUE(engine_.Send(TCommandFrame::CrisisCommand(false), lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(engine_.StatusLine(), QString::fromUtf8(c.status));
    EXPECT_EQ(engine_.StatusColour(), TStatusColour::Red);
    EXPECT_FALSE(engine_.Slot(5).answered);
    EXPECT_FALSE(engine_.Slot(7).answered);
    EXPECT_EQ(controllers_.simulators[2].ConnectionCount(), 0);
    EXPECT_FALSE(engine_.AllAcknowledged());
    // The login plus the command frames: 1 + 0 after a refused password, 1 + 2 = 3 when the
    // command is met with silence twice.
    EXPECT_EQ(Received(1).size(), 1 + c.commandsSent);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CommandFrameFailureTest,
    ::testing::Values(
        FailureCase{"Password", opLogin, "PASSWORD", "Parking, erreur identification", 0},
        FailureCase{"Hardware", opLogin, "HARDWARE", "Parking, erreur équipement", 0},
        FailureCase{"Busy", opLogin, "BUSY", "Parking, accès refusé, occupé", 0},
        FailureCase{"OtherLoginAnswer", opLogin, "HELLO", "Parking, erreur dialogue", 0},
        FailureCase{"Error", opCommand, "ERROR", "Parking, erreur commande", 1},
        FailureCase{"NoAnswerTwice", opCommand, "", "Parking, pas de réponse", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A controller that cannot be reached stops the visit just as a refusal does: controller 5 is
// reachable but is not tried.
TEST_F(CommandFrameEngineTest, ConnectionErrorIsShownWithTheLabel) {
    SetTargets({{3, -1, "Hall"}, {5, 1, "Parking"}});

    ASSERT_TRUE(engine_.Send(TCommandFrame::ReaderQuery(), lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(engine_.StatusLine(), QStringLiteral("Hall, erreur connexion"));
    EXPECT_EQ(engine_.StatusColour(), TStatusColour::Red);
    EXPECT_EQ(controllers_.simulators[1].ConnectionCount(), 0);
}

// A failure in the middle of the visit keeps what came before it: controller 1 has its answer,
// controller 4 has none, and controller 9 is not contacted.
TEST_F(CommandFrameEngineTest, SecondOfThreeBusyStopsTheVisit) {
    SetTargets({{1, 0, "Hall"}, {4, 1, "Parking"}, {9, 2, "Stock"}});
    controllers_.simulators[1].Controller().Script(FrameMatch::Operation(opLogin),
                                                   FrameAction::Busy());

    ASSERT_TRUE(
        engine_.Send(TCommandFrame::ApbZoneCommand(TCommandFrame::TApbZoneAction::ResetCount, 2),
                     lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(engine_.StatusLine(), QString::fromUtf8("Parking, accès refusé, occupé"));
    EXPECT_EQ(engine_.StatusColour(), TStatusColour::Red);
    EXPECT_EQ(controllers_.order, (QStringList{"A", "B"}));
    EXPECT_TRUE(engine_.Slot(1).answered);
    EXPECT_FALSE(engine_.Slot(4).answered);
    EXPECT_FALSE(engine_.Slot(9).answered);
    EXPECT_FALSE(engine_.AllAcknowledged());
}

// With nothing to visit, Send still accepts the frame, and the end comes from the watchdog. No
// controller is current then, so the text carries no label.
TEST_F(CommandFrameEngineTest, NoTargetEndsAtTheWatchdogWithTheTextAlone) {
    engine_.Dispatcher().SetWatchdogInterval(200);
    engine_.Dispatcher().SetTargets(TControllerIdentities{});

    ASSERT_TRUE(engine_.Send(TCommandFrame::CrisisQuery(), lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(engine_.StatusLine(), QString::fromUtf8("pas de réponse"));
    EXPECT_EQ(engine_.StatusColour(), TStatusColour::Red);
    EXPECT_EQ(engine_.FirstTarget(), 0);
    for (const auto& simulator : controllers_.simulators)
        EXPECT_EQ(simulator.ConnectionCount(), 0);
}

TEST_F(CommandFrameEngineTest, StatusCheckAnswerIsTheFirstAnswerWhateverItSays) {
    // Inside the login, "PASSWORD" is the check's answer, not a refused login.
    SetTargets({{2, 0, "Hall"}, {6, 1, "Parking"}});
    controllers_.answers[0].SetAnswer(ocStatusCheck, "PASSWORD");
    // Only the state bytes are given here; the stored answer checked below also has a six-byte
    // head in front of them.
    controllers_.answers[1].SetStates(ocStatusCheck, QByteArray::fromHex("0202020201"));

    ASSERT_TRUE(engine_.Send(TCommandFrame::StatusCheck(), lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    for (const int simulator : {0, 1}) {
        const QList<QByteArray> frames = Received(simulator);
        // The status check travels inside the login frame, so no second frame follows. The third
        // byte of the login tells that it carries a command.
        ASSERT_EQ(frames.size(), 1) << simulator; // the login alone
        EXPECT_EQ(static_cast<unsigned char>(frames[0][2]), lvWithCommand);
    }
    const TCommandAnswer hall(engine_.Slot(2));
    EXPECT_EQ(hall.Text(), "PASSWORD");
    // Eight letters and the closing NUL.
    EXPECT_EQ(hall.StoredLength(), 9);
    const TCommandAnswer parking(engine_.Slot(6));
    // Twelve bytes: the six of the head, the five states, then the NUL added when the answer is
    // stored.
    EXPECT_EQ(engine_.Slot(6).Bytes(), QByteArray::fromHex("071500000000"
                                                           "0202020201"
                                                           "00"));
    EXPECT_TRUE(parking.IsQueryAnswer());
    // The end: no controller current any more, nothing shown in red.
    EXPECT_EQ(engine_.StatusColour(), TStatusColour::Green);
}

TEST_F(CommandFrameEngineTest, AnswersAreStoredWholeWithTheirNul) {
    SetTargets({{3, 0, "Hall"}, {8, 1, "Parking"}});
    // Contains zero bytes on purpose, the first at index 3: storing it as a C string would cut it
    // to three bytes.
    const QByteArray sixteen = QByteArray::fromHex("07020100000000112b2b00ff2b2b2b2b");
    controllers_.answers[0].SetAnswer(ocReaders, sixteen);

    // Controller 3 alone: controller 8 is a target but not queued.
    ASSERT_TRUE(engine_.Send(TCommandFrame::ReaderQuery(), lmStandard, 3));
    ASSERT_TRUE(WaitForEnd());

    const TControllerSlot& slot = engine_.Slot(3);
    ASSERT_TRUE(slot.answered);
    // The 16 bytes received and the added NUL. ReceivedLength below leaves the NUL out and gives
    // 16.
    EXPECT_EQ(slot.length, 17);
    EXPECT_EQ(slot.Bytes(), sixteen + '\0');
    EXPECT_FALSE(engine_.Slot(8).pending);
    EXPECT_EQ(controllers_.simulators[1].ConnectionCount(), 0);
    const TCommandAnswer answer(slot);
    EXPECT_EQ(answer.ReceivedLength(), 16);
    EXPECT_TRUE(answer.Reader(3));
    EXPECT_FALSE(answer.Reader(10)); // past the 16 bytes
}

TEST_F(CommandFrameEngineTest, EndMessageReachesTheEmbeddingWindowAloneAfterEveryEnd) {
    // A second frame in another window, idle: it must not hear the first frame's ends.
    EmbeddingWindow otherWindow;
    // Shares the sink with engine_ but has its own window, so an end message sent to the wrong
    // window would be counted there.
    CommandFrameEngine other(
        sink_, [] { return QSqlDatabase(); }, &otherWindow);
    engine_.Dispatcher().SetWatchdogInterval(300);

    // Four ways for a dispatch to end: success, a refused login, a failed connection, and the
    // watchdog with nothing to visit. Each must give exactly one end message.
    struct {
        const char* name;
        std::initializer_list<Target> targets;
    } runs[] = {
        {"acknowledged", {{2, 0, "Hall"}, {4, 1, "Parking"}}},
        {"refused", {{2, 2, "Stock"}}},
        {"unreachable", {{2, -1, "Hall"}}},
        {"no target", {}},
    };
    // Simulator C serves the "refused" run only, so the rule can be set before the loop without
    // touching the others.
    controllers_.simulators[2].Controller().Script(FrameMatch::Operation(opLogin),
                                                   FrameAction::Reply("HARDWARE"), -1);
    int ends = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        SetTargets(run.targets);
        ASSERT_TRUE(engine_.Send(TCommandFrame::CrisisCommand(true), lmStandard, 0));
        // The count goes up with each run since the window keeps its total: the fourth run waits
        // for the fourth message.
        ASSERT_TRUE(WaitForEnd(++ends));
        EXPECT_EQ(otherWindow.doneCount, 0);
        EXPECT_EQ(allEnds_.count, ends); // no other receiver got one
    }
}

TEST_F(CommandFrameEngineTest, SendDuringADispatchIsRefused) {
    SetTargets({{2, 0, "Hall"}, {4, 1, "Parking"}});
    controllers_.answers[1].SetStates(ocCrisis, "O");

    ASSERT_TRUE(engine_.Send(TCommandFrame::CrisisQuery(), lmStandard, 0));
    // Called before the event loop has run again, so the first dispatch is certainly still under
    // way. This Send asks for controller 2 alone: had it been accepted, controller 4 would have
    // left the queue, which the next line checks.
    EXPECT_FALSE(engine_.Send(TCommandFrame::CrisisCommand(true), lmStandard, 2));
    EXPECT_TRUE(engine_.Slot(4).pending);
    ASSERT_TRUE(WaitForEnd());

    // The running dispatch went on with its own frame and answers.
    EXPECT_EQ(controllers_.answers[0].Heads(), QList<QByteArray>{TCommandFrame::CrisisQuery()});
    // Controller 4 is visited after the refused Send, so it would be the one to receive the wrong
    // frame if the refusal had replaced the running one.
    EXPECT_EQ(controllers_.answers[1].Heads(), QList<QByteArray>{TCommandFrame::CrisisQuery()});
    EXPECT_EQ(TCommandAnswer(engine_.Slot(4)).CrisisLetter(), std::optional<char>('O'));
    // Once over, a new dispatch starts.
    EXPECT_TRUE(engine_.Send(TCommandFrame::CrisisCommand(true), lmStandard, 2));
    ASSERT_TRUE(WaitForEnd(2));
    // True although only controller 2 was sent the command: a target left out of the dispatch does
    // not count against it.
    EXPECT_TRUE(engine_.AllAcknowledged());
}

TEST_F(CommandFrameEngineTest, WithoutAnEmbeddingWindowTheEngineReportsTheEnd) {
    CommandFrameEngine alone(sink_, [] { return QSqlDatabase(); });
    int ended = 0;
    QObject::connect(&alone, &CommandFrameEngine::DispatchEnded, [&] { ++ended; });
    // A list of one fills the first place, which makes simulator A controller 1.
    alone.Dispatcher().SetTargets({controllers_.Identity(0, "Hall")});

    ASSERT_TRUE(alone.Send(TCommandFrame::CrisisCommand(true), lmStandard, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > 0; }, kWaitMs));
    EXPECT_TRUE(alone.AllAcknowledged());
    // One end message still passes through the program without an embedding window, and the engine
    // tells its listeners through DispatchEnded.
    EXPECT_EQ(allEnds_.count, 1);
}

} // namespace
