// The link against the loopback controller simulator: logins and their answer words, records
// written and read back through the cipher, the wire sizes of frames, the watchdog, and the
// socket errors turned into texts.
#include "common/link/TControllerLink.h"
#include "common/link/TControllerRecordHeader.h"
#include "common/texts/MessageTable.h"
#include "tests/simulators/ControllerSimulator.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using namespace tess;
using tess::test::ControllerSimulator;
using tess::test::FrameAction;
using tess::test::FrameMatch;

namespace {

// Runs a real TControllerLink over TCP against a ControllerSimulator that shares its key text and
// expects a known login. The fixture turns the link's signals into three lists; tests open the
// link, send a login once Connected fires, then wait on those lists while the Qt event loop runs.
// The login's answer stays first in answers_, so later waits count from it. The suites at the end
// need no link: they check the static text and word functions, then talk to the simulator in plain
// mode through bare sockets.
constexpr int kWaitMs = 5000;

// Leaves ADRESSE_IP and PORT unset, because the simulator's port is read after it listens; whoever
// resets the identity must fill both in again.
TControllerIdentity SiteIdentity() {
    TControllerIdentity identity;
    identity.present = true;
    identity.COD_DISTANT = "596302";
    identity.COD_UTIL = "803417";
    identity.REFERENCE = "6150";
    identity.VERSION_ = "100.000";
    identity.ENCRYPT = "site secret";
    return identity;
}

// A link and a simulator, with every event the link emits recorded in order.
class ControllerLinkTest : public ::testing::Test {
public:
    // Listen comes before Host and Port are read into the identity. The recording slots are
    // connected here, ahead of those a test adds; Qt calls slots in connection order, so an event
    // is already in events_ when a test's own handler reacts to it.
    void SetUp() override {
        identity_ = SiteIdentity();
        simulator_.SetKeyText(identity_.ENCRYPT);
        simulator_.Controller().SetExpectedLogin(identity_, 4);
        ASSERT_TRUE(simulator_.Listen());
        identity_.ADRESSE_IP = simulator_.Host();
        identity_.PORT = simulator_.Port();

        QObject::connect(&link_, &TControllerLink::Connected, [this] { events_ << "connected"; });
        QObject::connect(&link_, &TControllerLink::AnswerReceived,
                         [this](const QByteArray& answer, int length) {
                             answers_ << answer;
                             // The reported length includes the closing NUL the link adds, so a
                             // 58-byte record answer is announced as 59.
                             EXPECT_EQ(length, answer.size());
                             EXPECT_EQ(answer.back(), '\0');
                             events_ << "answer";
                         });
        QObject::connect(&link_, &TControllerLink::Disconnected,
                         [this] { events_ << "disconnected"; });
        QObject::connect(&link_, &TControllerLink::SocketError, [this](TSocketErrorKind kind) {
            errors_ << kind;
            events_ << "error";
        });
        QObject::connect(&link_, &TControllerLink::WatchdogExpired,
                         [this](int count) { events_ << QString("watchdog %1").arg(count); });
    }

    // Opens the link and sends the login frame on connect, as every user does.
    bool ConnectAndLogIn(int controllerNumber = 4, TLoginMode mode = lmStandard) {
        // Single-shot, because LoginAnswersByWord calls this once per case on the same link: a
        // handler left connected would send a second login at the next opening. Number and mode
        // are captured by value since the slot can outlive this call if the wait times out.
        QObject::connect(
            &link_, &TControllerLink::Connected, &link_,
            [=, this] {
                // The key must be ready before SendFrame enciphers, and SendFrame takes no
                // argument: it sends what BuildLoginFrame left in the link.
                link_.PrepareCipherKey(identity_.ENCRYPT);
                link_.BuildLoginFrame(identity_, controllerNumber, mode, lvPlain);
                link_.SendFrame();
            },
            Qt::SingleShotConnection);
        link_.Open(identity_.ADRESSE_IP, identity_.PORT);
        // True means that some answer came, a refusal included, so callers check LastWord for the
        // outcome. answers_ must be empty on entry, or an older answer satisfies the wait at once.
        return WaitForAnswers(1);
    }

    // The count is cumulative since answers_ was last cleared: after a login, the answer to the
    // first record is number 2.
    bool WaitForAnswers(int count) {
        return QTest::qWaitFor([&] { return answers_.size() >= count; }, kWaitMs);
    }
    // Looks through the whole history, so an event recorded before the call ends the wait
    // immediately.
    bool WaitForEvent(const QString& event) {
        return QTest::qWaitFor([&] { return events_.contains(event); }, kWaitMs);
    }
    // Needs at least one recorded answer; call it after a successful WaitForAnswers.
    TAnswerWord LastWord() const { return TControllerLink::ClassifyAnswer(answers_.back()); }

    ControllerSimulator simulator_;
    TControllerLink link_;
    TControllerIdentity identity_;
    // Keeps the order across the different signals, which answers_ and errors_ cannot show, as
    // they hold only the payloads.
    QStringList events_;
    QList<QByteArray> answers_;
    QList<TSocketErrorKind> errors_;
};

// Each case makes a connection of its own to the same simulator. Refusals are provoked in two
// ways: by altering the identity so that the simulator's login check fails, or by scripting the
// answer to the login frame.
TEST_F(ControllerLinkTest, LoginAnswersByWord) {
    struct Case {
        const char* name;
        std::function<void(ControllerLinkTest&)> arrange;
        TAnswerWord word;
        int infosIndex; // -1: no refusal text
        const char* dispatcherText;
    };
    const Case cases[] = {
        {"accepted", [](ControllerLinkTest&) {}, TAnswerWord::Login, -1, ""},
        {"wrong remote code", [](ControllerLinkTest& t) { t.identity_.COD_DISTANT = "111111"; },
         TAnswerWord::Password, 48, "erreur identification"},
        {"wrong model", [](ControllerLinkTest& t) { t.identity_.REFERENCE = "6170"; },
         TAnswerWord::Hardware, 49, "erreur équipement"},
        {"busy",
         [](ControllerLinkTest& t) {
             t.simulator_.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Busy());
         },
         TAnswerWord::Busy, 50, "accès refusé, occupé"},
        {"trailing blank",
         [](ControllerLinkTest& t) {
             // One extra blank is enough to make the word Other: the comparison neither trims nor
             // accepts a prefix.
             t.simulator_.Controller().Script(FrameMatch::Operation(opLogin),
                                              FrameAction::Reply("LOGIN "));
         },
         TAnswerWord::Other, 52, "erreur dialogue"},
        {"letter case",
         [](ControllerLinkTest& t) {
             t.simulator_.Controller().Script(FrameMatch::Operation(opLogin),
                                              FrameAction::Reply("Login"));
         },
         TAnswerWord::Other, 52, "erreur dialogue"},
        {"garbled on the wire",
         [](ControllerLinkTest& t) {
             t.simulator_.Controller().Script(FrameMatch::Operation(opLogin),
                                              FrameAction::Garbled());
         },
         TAnswerWord::Other, 52, "erreur dialogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WaitForAnswers(1) inside ConnectAndLogIn would otherwise be met by the previous case's
        // answer.
        answers_.clear();
        // Undoes the change the previous case made to the code or the model. This also blanks the
        // address and port, hence the two lines that follow.
        identity_ = SiteIdentity();
        identity_.ADRESSE_IP = simulator_.Host();
        identity_.PORT = simulator_.Port();
        // A script entry left over from the previous case could answer this login in its place.
        simulator_.Controller().ClearScript();
        c.arrange(*this);
        ASSERT_TRUE(ConnectAndLogIn());
        EXPECT_EQ(LastWord(), c.word);
        // An accepted login has no text in either set, so index -1 stands for the empty string.
        const QString tableText = c.infosIndex < 0 ? QString() : MessageTable::Infos(c.infosIndex);
        EXPECT_EQ(TControllerLink::AnswerText(c.word, TLinkTextSet::MessageTable), tableText);
        EXPECT_EQ(TControllerLink::AnswerText(c.word, TLinkTextSet::Dispatcher),
                  QString::fromUtf8(c.dispatcherText));
        link_.Close();
    }
    // Without this check, a message table that failed to give its texts would let the comparisons
    // above pass with empty strings on both sides.
    EXPECT_FALSE(MessageTable::Infos(48).isEmpty());
    EXPECT_EQ(TControllerLink::AnswerText(TAnswerWord::Error, TLinkTextSet::MessageTable),
              MessageTable::Infos(53));
}

// PrepareCipherKey receives an empty text and must fall back to its default. The simulator is
// given that default explicitly, so a LOGIN that deciphers correctly shows that both sides reached
// the same key.
TEST_F(ControllerLinkTest, DefaultKeyTextOnBothSidesWhenEncryptIsEmpty) {
    identity_.ENCRYPT.clear();
    simulator_.SetKeyText("Harbinger 596302");
    ASSERT_TRUE(ConnectAndLogIn());
    EXPECT_EQ(LastWord(), TAnswerWord::Login);
    // The simulator keeps each frame as raw wire bytes and as deciphered plain bytes; the plain
    // ones are compared with a frame built directly.
    const QByteArray login = simulator_.Received().front().plain;
    EXPECT_EQ(login, TLoginFrame::Build(identity_, 4, lmStandard, lvPlain));
}

TEST_F(ControllerLinkTest, RecordWrittenThenReadBackThroughTheCipher) {
    ASSERT_TRUE(ConnectAndLogIn(4, lmTransferToController));
    // Byte 1 of the login carries the mode, here 1 for a transfer to the controller.
    EXPECT_EQ(simulator_.Received().front().plain[1], 1);

    // 52 bytes is the body length of the sectors table, 0x34 in the record head. The 9 characters
    // of the name fill bytes 1 to 9 and the rest stays zero.
    QByteArray body(52, '\0');
    body[0] = 'O';
    body.replace(1, 9, "Secteur 7");
    QByteArray frame =
        TControllerRecordHeader::Template(TTableCode::tcSectors, opWriteRecord).ToBytes();
    TControllerRecordHeader::SetIndex(frame, 6);
    frame += body;
    EXPECT_EQ(link_.SendEncrypted(frame), 64); // 58 bytes padded to 64
    ASSERT_TRUE(WaitForAnswers(2));
    EXPECT_EQ(LastWord(), TAnswerWord::Ack);
    // Table 0x0F is tcSectors. The stored body equals the 52 bytes sent, so neither the 6-byte
    // head nor the 6 padding bytes end up in the record.
    EXPECT_EQ(simulator_.Controller().Record(0x0F, 6), body);

    QByteArray request =
        TControllerRecordHeader::Template(TTableCode::tcSectors, opReadRecord).ToBytes();
    TControllerRecordHeader::SetIndex(request, 6);
    // A read request is the head alone: 6 bytes, padded to one 16-byte block.
    EXPECT_EQ(link_.SendEncrypted(request), 16);
    ASSERT_TRUE(WaitForAnswers(3));
    // 58 answer bytes travel unpadded: three blocks and a 10-byte tail, plus the link's NUL.
    const QByteArray answer = answers_.back();
    ASSERT_EQ(answer.size(), 59);
    // The answer repeats the request's head: operation 5, table 0x0F, index 6 and body length
    // 0x34, the last two as big-endian pairs.
    EXPECT_EQ(answer.left(6), QByteArray("\x05\x0F\x00\x06\x00\x34", 6));
    EXPECT_EQ(answer.mid(6, 52), body);
    // The link keeps the latest answer in the same form as the signal delivered it, closing NUL
    // included.
    EXPECT_EQ(link_.Answer(), answer);

    link_.SendEncrypted(EndOfTransferFrame());
    ASSERT_TRUE(WaitForAnswers(4));
    EXPECT_EQ(LastWord(), TAnswerWord::Ack);
    EXPECT_EQ(simulator_.Controller().EndOfTransferCount(), 1);
}

TEST_F(ControllerLinkTest, FramesArePaddedToBlocksAndOversizedFramesAreRefused) {
    ASSERT_TRUE(ConnectAndLogIn());
    // Drops the login frame, so that Received() counts the frames of this loop alone. answers_
    // still holds the login's answer, hence the 1 + expectedFrames below.
    simulator_.ClearReceived();
    const struct {
        int length;
        // The length rounded up to a multiple of 16: 173 gives 11 blocks, 176 bytes. 240 is the
        // largest frame accepted; 241 would need 256 and is refused with 0.
        int wire;
    } sizes[] = {{6, 16}, {16, 16}, {173, 176}, {240, 240}, {241, 0}, {600, 0}};
    int expectedFrames = 0;
    for (const auto& size : sizes) {
        QByteArray frame(size.length, '\x11');
        frame[0] = static_cast<char>(opCommand);
        const QByteArray before = link_.Frame();
        EXPECT_EQ(link_.SendEncrypted(frame), size.wire) << "length " << size.length;
        if (size.wire == 0) {
            EXPECT_EQ(link_.Frame(), before); // a refused frame leaves the frame buffer alone
            continue;
        }
        ++expectedFrames;
        ASSERT_TRUE(WaitForAnswers(1 + expectedFrames));
        ASSERT_EQ(simulator_.Received().size(), expectedFrames);
        EXPECT_EQ(simulator_.Received().back().raw.size(), size.wire);
        // The deciphered frame may still carry its padding, so only the original length is
        // compared.
        EXPECT_EQ(simulator_.Received().back().plain.left(size.length), frame);
    }
}

TEST_F(ControllerLinkTest, NoAnswerRunsTheWatchdogAndTheResendIsByteIdentical) {
    link_.SetWatchdogInterval(100);
    // The first expiry resends and arms the watchdog again; the second does neither, which leaves
    // it inactive. With a 100 ms interval, the resend goes out at about 100 ms and "watchdog 2"
    // comes at about 200 ms.
    QObject::connect(&link_, &TControllerLink::WatchdogExpired, &link_, [this](int count) {
        if (count == 1) {
            link_.ResendLastFrame();
            link_.StartWatchdog();
        }
    });
    // The silence has to cover the resend too: that is also a login frame, and an answer to it
    // would break the check that answers_ stays empty.
    simulator_.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Silent(), -1);
    QObject::connect(&link_, &TControllerLink::Connected, &link_, [this] {
        link_.PrepareCipherKey(identity_.ENCRYPT);
        link_.BuildLoginFrame(identity_, 4, lmStandard, lvPlain);
        link_.SendFrame();
        link_.StartWatchdog();
    });
    link_.Open(identity_.ADRESSE_IP, identity_.PORT);
    ASSERT_TRUE(WaitForEvent("watchdog 2"));
    EXPECT_FALSE(link_.IsWatchdogActive());
    // The count follows the expiries, not the frames: it is 2 after the second expiry although one
    // resend was made, so the simulator holds two frames, the first sending and its repeat.
    EXPECT_EQ(link_.ResendCount(), 2);
    ASSERT_EQ(simulator_.Received().size(), 2);
    EXPECT_EQ(simulator_.Received()[0].raw, simulator_.Received()[1].raw);
    EXPECT_TRUE(answers_.isEmpty());
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ControllerLinkTest, DelayedAnswerArrivesLate) {
    simulator_.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Delayed(300));
    link_.Open(identity_.ADRESSE_IP, identity_.PORT);
    // Attached after Open, so the test relies on Connected not being emitted before Open returns.
    QObject::connect(&link_, &TControllerLink::Connected, &link_, [this] {
        link_.PrepareCipherKey(identity_.ENCRYPT);
        link_.BuildLoginFrame(identity_, 4, lmStandard, lvPlain);
        link_.SendFrame();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator_.Received().size() == 1; }, kWaitMs));
    // Counted from the arrival of the login, 100 ms ends well inside the 300 ms delay, so an
    // answer seen here would have come too early.
    QTest::qWait(100);
    EXPECT_TRUE(answers_.isEmpty());
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_EQ(LastWord(), TAnswerWord::Login);
}

TEST_F(ControllerLinkTest, RefusedConnectionGivesTheConnectText) {
    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The probe closes at the end of the block,
        // leaving a port number on which nothing listens any more.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    link_.Open("127.0.0.1", closedPort);
    ASSERT_TRUE(WaitForEvent("error"));
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(errors_.front(), TSocketErrorKind::Connect);
    EXPECT_EQ(TControllerLink::ErrorText(errors_.front(), TLinkTextSet::MessageTable),
              "Impossible de connecter la centrale en TCP/IP");
    EXPECT_FALSE(link_.IsOpen());
    // Gives a stray disconnection time to appear before the exact list of events is compared.
    QTest::qWait(50);
    EXPECT_EQ(events_, QStringList{"error"}); // no disconnection for a link that never came up
}

// Qt reports a close by the peer as a socket error, RemoteHostClosedError; the link must pass it
// on as Disconnected alone. The exact event list also shows that no answer came before the close.
TEST_F(ControllerLinkTest, ControllerClosingMidExchangeIsADisconnectionNotAnError) {
    simulator_.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::CloseConnection());
    link_.Open(identity_.ADRESSE_IP, identity_.PORT);
    QObject::connect(&link_, &TControllerLink::Connected, &link_, [this] {
        link_.PrepareCipherKey(identity_.ENCRYPT);
        link_.BuildLoginFrame(identity_, 4, lmStandard, lvPlain);
        link_.SendFrame();
    });
    ASSERT_TRUE(WaitForEvent("disconnected"));
    EXPECT_EQ(events_, (QStringList{"connected", "disconnected"}));
    EXPECT_FALSE(link_.IsOpen());
    // Sending on a closed link returns 0, the same result as for an oversized frame.
    EXPECT_EQ(link_.SendEncrypted(PollFrame()), 0);
}

TEST_F(ControllerLinkTest, CloseEmitsOneDisconnectionBeforeReturning) {
    ASSERT_TRUE(ConnectAndLogIn());
    link_.Close();
    // Checked without running the event loop, so the signal must come from within Close itself.
    // The second Close must add nothing.
    EXPECT_EQ(events_.last(), "disconnected");
    link_.Close();
    QTest::qWait(50);
    EXPECT_EQ(events_.count("disconnected"), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return simulator_.OpenConnectionCount() == 0; }, kWaitMs));

    // Closed while still connecting: the user learns of it the same way.
    events_.clear();
    link_.Open(identity_.ADRESSE_IP, identity_.PORT);
    // The link counts as open from the call to Open, before the connection is made. The login
    // handler was single-shot, so this opening has none.
    ASSERT_TRUE(link_.IsOpen());
    link_.Close();
    EXPECT_EQ(events_, QStringList{"disconnected"});
}

TEST_F(ControllerLinkTest, ReadsLongerThan511BytesArriveAsSeveralAnswers) {
    simulator_.Controller().SetCommandHandler(
        [](const QByteArray&) { return QByteArray(600, 'Z'); });
    ASSERT_TRUE(ConnectAndLogIn());
    QByteArray command(6, '\0');
    command[0] = static_cast<char>(opQuery);
    link_.SendEncrypted(command);
    // The login's answer plus two pieces of the 600-byte reply.
    ASSERT_TRUE(WaitForAnswers(3));
    // A read takes at most 511 bytes and the link adds a NUL: 511 + 1 = 512. The remaining 600 -
    // 511 = 89 bytes give 90 in the next answer.
    EXPECT_EQ(answers_[1].size(), 512);
    // Each piece deciphers on its own: the whole blocks of the first come out clear, its
    // 15-byte tail does not, since the controller chained that block whole.
    EXPECT_EQ(answers_[1].left(496), QByteArray(496, 'Z'));
    EXPECT_EQ(answers_[2].size(), 90);
}

// Table indexes do not follow the order of the kinds listed here, and the dispatcher texts keep
// their one or two leading blanks, which the comparison counts.
TEST(ControllerLinkTextsTest, SocketErrorTextsByKindAndTextSet) {
    const struct {
        TSocketErrorKind kind;
        int infosIndex;
        const char* dispatcher;
    } kinds[] = {
        {TSocketErrorKind::General, 14, " erreur général"},
        {TSocketErrorKind::Send, 15, "  erreur écriture"},
        {TSocketErrorKind::Receive, 16, "  erreur réception"},
        {TSocketErrorKind::Connect, 13, " erreur connexion"},
        {TSocketErrorKind::Disconnect, 17, " erreur déconnection"},
        {TSocketErrorKind::Accept, 18, " erreur connection"},
        {TSocketErrorKind::Lookup, 19, " erreur dialogue"},
    };
    for (const auto& k : kinds) {
        const QString text = TControllerLink::ErrorText(k.kind, TLinkTextSet::MessageTable);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(text, MessageTable::Infos(k.infosIndex));
        EXPECT_EQ(TControllerLink::ErrorText(k.kind, TLinkTextSet::Dispatcher),
                  QString::fromUtf8(k.dispatcher));
    }
    // Pins one entry to its literal text; the loop alone compares the table with itself and would
    // not notice shifted entries.
    EXPECT_EQ(MessageTable::Infos(17), QString::fromUtf8("Erreur déconnection en TCP/IP"));
}

TEST(ControllerLinkTextsTest, AnswerWordsCompareTheWholeTextUpToTheFirstNul) {
    const struct {
        QByteArray answer;
        TAnswerWord word;
    } cases[] = {
        {QByteArray("LOGIN\0", 6), TAnswerWord::Login},
        {QByteArray("ACK\0junk", 8), TAnswerWord::Ack},
        {"ACK_POLL_IP", TAnswerWord::AckPollIp},
        {"ACK_POLL_USB", TAnswerWord::AckPollUsb},
        {"ERROR", TAnswerWord::Error},
        {"ACKS", TAnswerWord::Other},
        {"", TAnswerWord::Other},
        {" BUSY", TAnswerWord::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TControllerLink::ClassifyAnswer(c.answer), c.word) << c.answer.constData();
}

TEST(ControllerSimulatorTest, PlainModeAnswersWithoutCipher) {
    ControllerSimulator simulator;
    simulator.SetPlain(true);
    simulator.Controller().SetPollAnswer("ACK_POLL_USB");
    ASSERT_TRUE(simulator.Listen());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, simulator.Port());
    ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    socket.write(TLoginFrame::Build(SiteIdentity(), 1, lmStandard, lvPlain));
    // TCP may deliver the word in parts, so the test waits for all 5 bytes. The exact comparison
    // shows that the simulator sends no NUL.
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesAvailable() >= 5; }, kWaitMs));
    EXPECT_EQ(socket.readAll(), "LOGIN");
    socket.write(PollFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesAvailable() >= 12; }, kWaitMs));
    EXPECT_EQ(socket.readAll(), "ACK_POLL_USB");
}

TEST(ControllerSimulatorTest, SecondLoginIsBusyWhileOneConnectionIsLoggedIn) {
    ControllerSimulator simulator;
    simulator.SetPlain(true);
    simulator.Controller().SetBusyWhileLoggedIn(true);
    ASSERT_TRUE(simulator.Listen());
    QTcpSocket first, second;
    // The first socket has its answer before the second connects, so it holds the login when the
    // second asks. The wait is for 4 bytes, the length of BUSY, the shorter answer.
    for (QTcpSocket* socket : {&first, &second}) {
        socket->connectToHost(QHostAddress::LocalHost, simulator.Port());
        ASSERT_TRUE(socket->waitForConnected(kWaitMs));
        socket->write(TLoginFrame::Build(SiteIdentity(), 1, lmStandard, lvPlain));
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket->bytesAvailable() >= 4; }, kWaitMs));
    }
    EXPECT_EQ(first.readAll(), "LOGIN");
    EXPECT_EQ(second.readAll(), "BUSY");
}

} // namespace
