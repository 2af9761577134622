// The dispatcher alone against two simulated controllers: the watchdog that guards a whole
// dispatch, the answers that end it, socket errors, long answers, and the status check that
// the command frame sends inside the login.
#include "common/dispatch/TControllerDispatcher.h"
#include "tests/dispatch/TwoControllers.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace tess;
using tess::test::ControllerSimulator;
using tess::test::FrameAction;
using tess::test::FrameMatch;
using tess::test::SectorRecord;
using tess::test::TwoControllers;

namespace {

// Cap in milliseconds on the wait for a dispatch to end. It has to stay well above the longest
// watchdog period used here, 3000, because a dispatch may end only after an expiry that first
// resent a frame.
constexpr int kWaitMs = 10000;

// Fixture with the dispatcher and two simulators. A test names its targets, scripts the
// simulators, calls Send and then WaitForEnd; the script must be in place before Send, since the
// frames it matches leave during the wait.
class ControllerDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controllers_.ok);
        dispatcher_.SetWatchdogInterval(3000);
        // Counts the ends instead of setting a flag, so that WaitForEnd can tell one DispatchEnded
        // from two.
        QObject::connect(&dispatcher_, &TControllerDispatcher::DispatchEnded, [this] { ++ended_; });
    }

    struct Target {
        int number;
        const ControllerSimulator* simulator; // nullptr: a port nobody listens on
        const char* label;
    };

    // Controller numbers start at 1 and the identities at 0, so number 5 fills index 4. A number
    // must be at least 1: 0 would wrap to a huge index in the cast. Numbers not listed keep a
    // default identity.
    void SetTargets(std::initializer_list<Target> targets) {
        TControllerIdentities identities;
        for (const Target& target : targets) {
            auto& identity = identities[static_cast<std::size_t>(target.number - 1)];
            if (target.simulator) {
                identity = controllers_.Identity(*target.simulator, target.label);
            } else {
                // Everything but the port comes from a working simulator, so the target counts as
                // complete and fails at the connection, not earlier.
                identity = controllers_.Identity(controllers_.a, target.label);
                identity.PORT = ClosedPort();
            }
        }
        dispatcher_.SetTargets(identities);
    }

    // Listening on port 0 lets the system pick a free port; closing the server leaves a number on
    // which a connection is refused.
    static int ClosedPort() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        const int port = server.serverPort();
        server.close();
        return port;
    }

    // Waits for the end of the dispatch, then lets late events show a second end if any.
    bool WaitForEnd() {
        const bool ended = QTest::qWaitFor([this] { return ended_ > 0; }, kWaitMs);
        QTest::qWait(50);
        // A second end within the 50 ms makes ended_ 2 and fails the wait, as does a dispatcher
        // that still reports a dispatch. ended_ must be 0 before Send.
        return ended && ended_ == 1 && !dispatcher_.IsDispatching();
    }

    TwoControllers controllers_;
    // Declared after controllers_, so it is destroyed first, while the simulators it may be
    // connected to still exist.
    TControllerDispatcher dispatcher_;
    int ended_ = 0;
};

// --- the watchdog of a dispatch to controller 5 alone

struct WatchdogCase {
    const char* name;
    int operation; // the frame the controller leaves unanswered
    // 1 leaves a single matching frame unanswered; -1 is used where the controller must stay
    // silent throughout.
    int times;
    bool acknowledged;
    int framesSent; // logins and records that reached the controller
};

class DispatcherWatchdogTest : public ControllerDispatcherTest,
                               public ::testing::WithParamInterface<WatchdogCase> {};

TEST_P(DispatcherWatchdogTest, ResendsASentFrameOnceAndNeverALogin) {
    const WatchdogCase& c = GetParam();
    SetTargets({{5, &controllers_.b, "Parking"}});
    dispatcher_.SetWatchdogInterval(300);
    controllers_.b.Controller().Script(FrameMatch::Operation(c.operation), FrameAction::Silent(),
                                       c.times);

    ASSERT_TRUE(dispatcher_.Send(SectorRecord(3), lmStandard, 5));
    ASSERT_TRUE(WaitForEnd());

    // A lost record gives 3 frames: the login, the record and the record again, whether or not the
    // second copy is answered. A lost login gives 1, as it is not repeated.
    EXPECT_EQ(controllers_.b.ReceivedPlain().size(), c.framesSent);
    EXPECT_EQ(dispatcher_.AllAcknowledged(), c.acknowledged);
    EXPECT_EQ(dispatcher_.Slot(5).answered, c.acknowledged);
    if (!c.acknowledged) {
        // The two blanks are expected: the label brings a comma and a blank, and the no-answer
        // text itself begins with a blank.
        EXPECT_EQ(dispatcher_.StatusLine(), QString::fromUtf8("Parking,  pas de réponse"));
        EXPECT_EQ(dispatcher_.StatusColour(), TStatusColour::Red);
    }
    EXPECT_FALSE(dispatcher_.IsWatchdogActive());
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Expiries, DispatcherWatchdogTest,
    ::testing::Values(WatchdogCase{"RecordLostOnce", opWriteRecord, 1, true, 3},
                      WatchdogCase{"RecordNeverAnswered", opWriteRecord, -1, false, 3},
                      WatchdogCase{"LoginNeverAnswered", opLogin, -1, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerDispatcherTest, WatchdogRunsOnceForTheWholeDispatch) {
    // Controller 2 takes 400 ms to acknowledge and controller 5 500 ms to accept the login:
    // the period counted from the start of the dispatch ends during controller 5's login.
    SetTargets({{2, &controllers_.a, "Hall"}, {5, &controllers_.b, "Parking"}});
    // Controller 2 is done at about 400 ms and the login of controller 5 would be accepted at
    // about 900. A single period expires at 600, before that. A period restarted for controller 5
    // would run until about 1000 and let the login through.
    dispatcher_.SetWatchdogInterval(600);
    controllers_.a.Controller().Script(FrameMatch::Operation(opWriteRecord),
                                       FrameAction::Delayed(400));
    controllers_.b.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Delayed(500));

    ASSERT_TRUE(dispatcher_.Send(SectorRecord(3), lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    EXPECT_TRUE(dispatcher_.Slot(2).answered);
    EXPECT_FALSE(dispatcher_.Slot(5).answered);
    EXPECT_TRUE(TwoControllers::Payloads(controllers_.b).isEmpty());
    EXPECT_EQ(dispatcher_.StatusLine(), QString::fromUtf8("Parking,  pas de réponse"));
}

// --- answers of controller 5, served before controller 7

struct AnswerCase {
    const char* name;
    int operation;
    QByteArray answer;  // empty: the controller closes the connection instead
    const char* status; // the status line at the end
    bool nextServed;
};

class DispatcherAnswerTest : public ControllerDispatcherTest,
                             public ::testing::WithParamInterface<AnswerCase> {};

// Controllers 5 and 7 sit on different simulators, so the connection count of the second one shows
// whether the dispatch moved on after the scripted answer.
TEST_P(DispatcherAnswerTest, RefusalsEndTheWholeDispatch) {
    const AnswerCase& c = GetParam();
    SetTargets({{5, &controllers_.b, "Parking"}, {7, &controllers_.a, "Stock"}});
    controllers_.b.Controller().Script(FrameMatch::Operation(c.operation),
                                       c.answer.isEmpty() ? FrameAction::CloseConnection()
                                                          : FrameAction::Reply(c.answer));

    ASSERT_TRUE(dispatcher_.Send(SectorRecord(3), lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(dispatcher_.StatusLine(), QString::fromUtf8(c.status));
    EXPECT_EQ(controllers_.a.ConnectionCount(), c.nextServed ? 1 : 0);
    EXPECT_EQ(dispatcher_.Slot(7).answered, c.nextServed);
    // Being served does not clear pending: it is still set in the NACK case, where controller 7
    // has answered.
    EXPECT_TRUE(dispatcher_.Slot(7).pending);
    EXPECT_FALSE(dispatcher_.AllAcknowledged());
}

// "LOGIN " with its trailing blank is refused, so the login answer has to match exactly. A closed
// connection leaves the sending text of Parking on the line; after NACK the line names Stock, the
// last controller served.
INSTANTIATE_TEST_SUITE_P(
    Answers, DispatcherAnswerTest,
    ::testing::Values(
        AnswerCase{"Password", opLogin, "PASSWORD", "Parking, erreur identification", false},
        AnswerCase{"Hardware", opLogin, "HARDWARE", "Parking, erreur équipement", false},
        AnswerCase{"LoginWithBlank", opLogin, "LOGIN ", "Parking, erreur dialogue", false},
        AnswerCase{"Error", opWriteRecord, "ERROR", "Parking, erreur commande", false},
        AnswerCase{"ControllerCloses", opWriteRecord, "", "Parking, envoi paramètres", false},
        // Stored like any answer: the dispatch goes on, but it is no acknowledgement.
        AnswerCase{"NotAck", opWriteRecord, "NACK", "Stock, envoi paramètres", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerDispatcherTest, SocketErrorEndsTheDispatch) {
    SetTargets({{3, nullptr, "Hall"}, {5, &controllers_.b, "Parking"}});

    ASSERT_TRUE(dispatcher_.Send(SectorRecord(3), lmStandard, 0));
    ASSERT_TRUE(WaitForEnd());

    // This text tells the end by socket error from a watchdog expiry, which would read "pas de
    // réponse".
    EXPECT_EQ(dispatcher_.StatusLine(), QStringLiteral("Hall,  erreur connexion"));
    EXPECT_EQ(dispatcher_.StatusColour(), TStatusColour::Red);
    EXPECT_EQ(controllers_.b.ConnectionCount(), 0);
    EXPECT_FALSE(dispatcher_.IsWatchdogActive());
}

TEST_F(ControllerDispatcherTest, AnswerLongerThanTheSlotIsCutToIt) {
    SetTargets({{5, &controllers_.b, "Parking"}});
    controllers_.b.Controller().Script(FrameMatch::Operation(opWriteRecord),
                                       FrameAction::Reply(QByteArray(600, 'x')));

    ASSERT_TRUE(dispatcher_.Send(SectorRecord(3), lmStandard, 5));
    ASSERT_TRUE(WaitForEnd());

    const TControllerSlot& slot = dispatcher_.Slot(5);
    ASSERT_TRUE(slot.answered);
    EXPECT_EQ(slot.length, TControllerSlot::DataSize);
    // The last byte of the slot is a NUL even for a cut answer, so at most DataSize - 1 bytes of
    // it are text.
    EXPECT_EQ(slot.data[TControllerSlot::DataSize - 1], '\0');
    // The whole blocks of the first read decipher as sent.
    EXPECT_EQ(slot.Bytes().left(496), QByteArray(496, 'x'));
}

// Works on the queue alone: events are not processed here, and the slots are read right after
// queueing. A number from 1 to 10 addresses that slot, target or not; 11 is refused; 0 addresses
// the targets.
TEST_F(ControllerDispatcherTest, ControllerByNumberIsQueuedEvenWhenNoTarget) {
    SetTargets({{5, &controllers_.b, "Parking"}});
    ASSERT_TRUE(dispatcher_.BeginDispatch());
    EXPECT_TRUE(dispatcher_.QueueFrame(SectorRecord(7), lmUserRecord, 7));
    EXPECT_FALSE(dispatcher_.QueueFrame(SectorRecord(11), lmStandard, 11));
    EXPECT_TRUE(dispatcher_.Slot(7).pending);
    EXPECT_EQ(dispatcher_.Slot(7).loginMode, lmUserRecord);
    EXPECT_FALSE(dispatcher_.Slot(5).pending);
    EXPECT_TRUE(dispatcher_.QueueFrame(SectorRecord(0), lmStandard, 0));
    EXPECT_TRUE(dispatcher_.Slot(5).pending);
    // Queueing for 0 reached slot 5 but left the frame of slot 7 alone, since 7 is no target.
    EXPECT_EQ(dispatcher_.Slot(7).Bytes(), SectorRecord(7));
}

TEST_F(ControllerDispatcherTest, StatusCheckTravelsInTheLoginWhenTheHostAllowsIt) {
    // The length is given because the bytes contain NULs; without it the array would stop after
    // two bytes.
    const QByteArray check("\x07\x15\x00\x00\x00\x00", 6);
    const QByteArray states = QByteArray("\x07\x15", 2) + "STATES";
    // The handler holds states by reference, so states must outlive both dispatches.
    controllers_.b.Controller().SetCommandHandler([&](const QByteArray&) { return states; });
    SetTargets({{5, &controllers_.b, "Parking"}});

    for (const bool inLogin : {false, true}) {
        SCOPED_TRACE(inLogin);
        controllers_.b.ClearReceived();
        // Without this reset the second round would take the end of the first for its own.
        ended_ = 0;
        dispatcher_.SetStatusCheckInLogin(inLogin);
        ASSERT_TRUE(dispatcher_.Send(check, lmStandard, 5));
        ASSERT_TRUE(WaitForEnd());

        const QList<QByteArray> frames = controllers_.b.ReceivedPlain();
        // Sent apart, the check makes two frames, login and command; inside the login there is
        // one. The byte at index 2 of the login tells the two forms apart, and the stored answer
        // is the same either way.
        ASSERT_EQ(frames.size(), inLogin ? 1 : 2);
        EXPECT_EQ(static_cast<unsigned char>(frames[0][2]), inLogin ? lvWithCommand : lvPlain);
        const TControllerSlot& slot = dispatcher_.Slot(5);
        ASSERT_TRUE(slot.answered);
        EXPECT_EQ(slot.Bytes(), states + '\0');
    }
}

} // namespace
