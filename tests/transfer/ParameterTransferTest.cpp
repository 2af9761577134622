// The parameter transfer against loopback controllers over TCP and a simulated controller
// behind a fake USB device: a whole site written and read back into an empty site, every end
// of a transfer with its text, the stop question with its polls, and the answer watchdog.
#include "workstation/link/ParameterTransfer.h"
#include "common/firebird/QueryRows.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TUserRecord.h"
#include "common/texts/MessageTable.h"
#include "tests/simulators/ControllerSimulator.h"
#include "tests/transfer/TransferSites.h"
#include "tests/transfer/UsbControllerBridge.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

using Direction = ParameterTransfer::Direction;
using Network = ParameterTransfer::Network;

constexpr const char* kKeyA = "clef de A";
constexpr const char* kKeyB = "clef de B";

QList<int> AllFunctions() {
    QList<int> functions;
    for (int f = 1; f <= TransferRecordSteps::FunctionCount; ++f)
        functions << f;
    return functions;
}

TControllerIdentity Identity(const QString& host, int port, const QString& key) {
    TControllerIdentity identity;
    identity.present = true;
    identity.REGL_LIBELLE = QStringLiteral("Centrale");
    identity.COD_DISTANT = "596302";
    identity.COD_UTIL = "803417";
    identity.REFERENCE = "6150";
    identity.VERSION_ = "100.000";
    identity.ADRESSE_IP = host;
    identity.PORT = port;
    identity.ENCRYPT = key;
    return identity;
}

// Runs a transfer to its end; the end text, or "not started" / "no end".
QString RunTransfer(ParameterTransfer& transfer, const TControllerIdentities& identities,
                    const ParameterTransfer::Request& request, int timeoutMs = 90000) {
    QString text = QStringLiteral("no end");
    QEventLoop loop;
    auto finished =
        QObject::connect(&transfer, &ParameterTransfer::Finished, [&](const QString& end, bool) {
            text = end;
            loop.quit();
        });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!transfer.Start(identities, request)) {
        QObject::disconnect(finished);
        return QStringLiteral("not started");
    }
    loop.exec();
    QObject::disconnect(finished);
    return text;
}

void Wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the condition holds; false when it did not within the time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        Wait(1);
    }
    return true;
}

QString Success() {
    return MessageTable::Textes(187);
}

// The records a controller holds, the operators aside (they come from the application
// database, which both sites share here).
std::map<std::pair<int, int>, QByteArray> SiteRecords(const SimulatedController& controller) {
    std::map<std::pair<int, int>, QByteArray> records = controller.Records();
    for (auto it = records.begin(); it != records.end();) {
        if (it->first.first == static_cast<int>(TTableCode::tcOperators))
            it = records.erase(it);
        else
            ++it;
    }
    return records;
}

class TransferFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sites_ = new TransferSites(); }
    static void TearDownTestSuite() {
        delete sites_;
        sites_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sites_->Ready()) << sites_->Error().toStdString();
        a_.SetKeyText(kKeyA);
        b_.SetKeyText(kKeyB);
        ASSERT_TRUE(a_.Listen() && b_.Listen());
        usbController_.SetPollAnswer("ACK_POLL_USB");
        identities_[0] = Identity(a_.Host(), a_.Port(), kKeyA);
        identities_[1] = Identity(b_.Host(), b_.Port(), kKeyB);
        identities_[2] = Identity(QString(), 0, QString());
    }

    std::unique_ptr<ParameterTransfer> Transfer(const TransferDatabases& databases) {
        auto transfer = std::make_unique<ParameterTransfer>(databases);
        transfer->SetTimings(1500, 5000, 20);
        transfer->SetUsbReadTimeout(20);
        transfer->SetDeviceFactory(
            [this] { return std::make_unique<UsbControllerBridge>(usbController_, usbPresent_); });
        return transfer;
    }
    static ParameterTransfer::Request Tcp(Direction direction, QList<int> functions,
                                          QList<int> controllers = {1, 2}, int main = 1) {
        return {direction, Network::Tcp, controllers, functions, main};
    }
    static ParameterTransfer::Request Usb(Direction direction, QList<int> functions) {
        return {direction, Network::Usb, {3}, functions, 3};
    }

    static inline TransferSites* sites_ = nullptr;
    ControllerSimulator a_;
    ControllerSimulator b_;
    SimulatedController usbController_;
    bool usbPresent_ = true;
    TControllerIdentities identities_;
};

// A site of a few rows in every table, and the maximal site: 10 000 users with three
// identifiers each, every group, schedule and holiday table full.
struct RoundTripCase {
    const char* name;
    SiteShape shape;
};

class RoundTripTest : public TransferFixture,
                      public ::testing::WithParamInterface<RoundTripCase> {};

// The whole site goes to controllers 1 and 2 over TCP and 3 over USB, comes back into an
// empty site with the same user and identifier rows, and written again from there gives every
// controller the same records.
TEST_P(RoundTripTest, WholeSiteRoundTripOverTcpAndUsb) {
    const SiteShape shape = GetParam().shape;
    ASSERT_TRUE(sites_->Fill(shape));

    auto writer = Transfer(sites_->SourceDatabases());
    int controllerSteps = 0;
    QObject::connect(writer.get(), &ParameterTransfer::ControllerProgress,
                     [&](int, int, const QString&) { ++controllerSteps; });
    ASSERT_EQ(RunTransfer(*writer, identities_, Tcp(Direction::PcToController, AllFunctions())),
              Success());
    ASSERT_EQ(RunTransfer(*writer, identities_, Usb(Direction::PcToController, AllFunctions())),
              Success());
    EXPECT_EQ(controllerSteps, 3 + 2); // start, two controllers; start, one controller
    for (const SimulatedController* c : {&a_.Controller(), &b_.Controller(), &usbController_}) {
        EXPECT_EQ(c->EndOfTransferCount(), 1);
        EXPECT_EQ(c->RecordCount(0x0C), shape.users);
        EXPECT_EQ(c->RecordCount(0x16), 64);
        EXPECT_EQ(c->RecordCount(0x15), 512);
    }
    // Each controller logged in once, for a PC-to-controller transfer, with its own number.
    EXPECT_EQ(a_.ConnectionCount(), 1);
    EXPECT_EQ(static_cast<int>(a_.ReceivedPlain().first().at(1)), int(lmTransferToController));
    EXPECT_EQ(static_cast<int>(b_.ReceivedPlain().first().at(TLoginFrame::ControllerNumberOffset)),
              2);

    // Back into the empty site: 1 and 2 over TCP (functions 8 to 14 from 1 alone), 3 over USB.
    auto reader = Transfer(sites_->TargetDatabases());
    ASSERT_EQ(RunTransfer(*reader, identities_, Tcp(Direction::ControllerToPc, AllFunctions())),
              Success());
    ASSERT_EQ(RunTransfer(*reader, identities_, Usb(Direction::ControllerToPc, AllFunctions())),
              Success());
    EXPECT_TRUE(reader->Notes().isEmpty()) << reader->Notes().join("; ").toStdString();
    EXPECT_EQ(static_cast<int>(b_.ReceivedPlain().last().at(1)), 0x14)
        << "controller 2 is read for functions 1 to 7 only";
    EXPECT_EQ(TransferSites::Identifiers(sites_->Target()),
              TransferSites::ExpectedIdentifiers(sites_->Source()));
    EXPECT_EQ(TransferSites::UserRows(sites_->Target()), TransferSites::UserRows(sites_->Source()));

    // The site read back, written again, gives every controller what the source gave it.
    ControllerSimulator a2;
    ControllerSimulator b2;
    SimulatedController usb2;
    a2.SetKeyText(kKeyA);
    b2.SetKeyText(kKeyB);
    ASSERT_TRUE(a2.Listen() && b2.Listen());
    TControllerIdentities again = identities_;
    again[0].PORT = a2.Port();
    again[1].PORT = b2.Port();
    auto rewriter = Transfer(sites_->TargetDatabases());
    ASSERT_EQ(RunTransfer(*rewriter, again, Tcp(Direction::PcToController, AllFunctions())),
              Success());
    rewriter->SetDeviceFactory([&] { return std::make_unique<UsbControllerBridge>(usb2); });
    ASSERT_EQ(RunTransfer(*rewriter, again, Usb(Direction::PcToController, AllFunctions())),
              Success());
    EXPECT_TRUE(SiteRecords(a2.Controller()) == SiteRecords(a_.Controller()));
    EXPECT_TRUE(SiteRecords(b2.Controller()) == SiteRecords(b_.Controller()));
    EXPECT_TRUE(SiteRecords(usb2) == SiteRecords(usbController_));
    for (const auto& [key, body] : SiteRecords(a_.Controller())) {
        auto other = a2.Controller().Record(key.first, key.second);
        ASSERT_TRUE(other.has_value()) << "table " << key.first << " index " << key.second;
        EXPECT_EQ(other->toHex(), body.toHex()) << "table " << key.first << " index " << key.second;
    }
}

INSTANTIATE_TEST_SUITE_P(Sites, RoundTripTest,
                         ::testing::Values(RoundTripCase{"Small", {3, 12, false}},
                                           RoundTripCase{"Maximal", {3, 10000, true}}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             return info.param.name;
                         });

struct EndCase {
    const char* name;
    std::function<void(ControllerSimulator&)> script;
    std::function<QString()> text;
};

// Every end of a transfer that is not a success, and its text.
TEST_F(TransferFixture, EveryFailureEndsWithItsText) {
    ASSERT_TRUE(sites_->Fill({2, 3, false}));
    const EndCase cases[] = {
        {"PASSWORD",
         [](ControllerSimulator& s) {
             s.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Reply("PASSWORD"));
         },
         [] { return MessageTable::Infos(48); }},
        {"HARDWARE",
         [](ControllerSimulator& s) {
             s.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Reply("HARDWARE"));
         },
         [] { return MessageTable::Infos(49); }},
        {"BUSY",
         [](ControllerSimulator& s) {
             s.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Busy());
         },
         [] { return MessageTable::Infos(50); }},
        {"login with a trailing blank",
         [](ControllerSimulator& s) {
             s.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Reply("LOGIN "));
         },
         [] { return MessageTable::Infos(52); }},
        {"ACK to the login",
         [](ControllerSimulator& s) {
             s.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Reply("ACK"));
         },
         [] { return MessageTable::Infos(52); }},
        {"ERROR to a record",
         [](ControllerSimulator& s) {
             s.Controller().Script(FrameMatch{opWriteRecord, 0x03, 0}, FrameAction::Error());
         },
         [] { return MessageTable::Infos(53); }},
        {"controller closes",
         [](ControllerSimulator& s) {
             s.Controller().Script(FrameMatch{opWriteRecord, 0x05, 0},
                                   FrameAction::CloseConnection());
         },
         [] { return MessageTable::Textes(186); }},
        {"no answer at all",
         [](ControllerSimulator& s) {
             s.Controller().Script(FrameMatch{opWriteRecord, 0x02, 0}, FrameAction::Silent(), 2);
         },
         [] { return MessageTable::Infos(52); }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSimulator simulator;
        simulator.SetKeyText(kKeyA);
        ASSERT_TRUE(simulator.Listen());
        c.script(simulator);
        TControllerIdentities ids = identities_;
        ids[0].PORT = simulator.Port();
        ids[1].PORT = b_.Port();
        auto transfer = Transfer(sites_->SourceDatabases());
        transfer->SetTimings(150, 5000, 10);
        EXPECT_EQ(RunTransfer(*transfer, ids, Tcp(Direction::PcToController, {1, 13})), c.text());
        EXPECT_FALSE(transfer->Succeeded());
        EXPECT_TRUE(transfer->IsIdle());
        EXPECT_FALSE(transfer->HasLink());
        // A failure ends the whole transfer: controller 2 is never served.
        EXPECT_EQ(b_.ConnectionCount(), 0);
    }

    // A controller that cannot be reached, and a USB controller that is not plugged in.
    TControllerIdentities ids = identities_;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        ids[0].PORT = probe.serverPort();
    } // the port is free again: nothing listens on it
    auto transfer = Transfer(sites_->SourceDatabases());
    EXPECT_EQ(RunTransfer(*transfer, ids, Tcp(Direction::PcToController, {1}, {1})),
              MessageTable::Infos(13));
    usbPresent_ = false;
    EXPECT_EQ(RunTransfer(*transfer, ids, Usb(Direction::PcToController, {1})),
              MessageTable::Infos(11));
}

// A record the site cannot give or take ends the transfer with the table's text: a short
// answer ("BUSY") to a read request is never stored as a record, and a site without the
// controller's row cannot take its controller records.
TEST_F(TransferFixture, RecordErrorsEndTheTransferWithTheTableText) {
    ASSERT_TRUE(sites_->Fill({2, 3, false}));
    auto writer = Transfer(sites_->SourceDatabases());
    ASSERT_EQ(
        RunTransfer(*writer, identities_, Tcp(Direction::PcToController, AllFunctions(), {1})),
        Success());

    // "BUSY" in answer to the request of sector 3.
    a_.Controller().Script(FrameMatch{opReadRecord, 0x0F, 2}, FrameAction::Busy());
    ASSERT_TRUE(sites_->ClearTarget(2));
    auto reader = Transfer(sites_->TargetDatabases());
    EXPECT_EQ(RunTransfer(*reader, identities_, Tcp(Direction::ControllerToPc, {8}, {1})),
              MessageTable::Infos(35));
    EXPECT_FALSE(reader->Succeeded());
    EXPECT_EQ(reader->AnswerBuffer(), QByteArray("BUSY\0", 5)) << "the answer alone, with its NUL";
    EXPECT_EQ(TransferSites::Identifiers(sites_->Target()), QStringList());

    // No CENTRALES row for controller 1 in the site read into.
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DELETE FROM CENTRALES"));
    EXPECT_EQ(RunTransfer(*reader, identities_, Tcp(Direction::ControllerToPc, {1}, {1})),
              MessageTable::Infos(20));
    EXPECT_FALSE(reader->Succeeded());
}

// The stop question: answers that come while it is shown are ignored, polls keep the
// connection alive, No sends the last frame again and the transfer goes on; Yes stops it.
TEST_F(TransferFixture, StopQuestionPollsThenGoesOnOrStops) {
    ASSERT_TRUE(sites_->Fill({1, 2, false}));
    for (bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "USB" : "TCP");
        auto transfer = Transfer(sites_->SourceDatabases());
        transfer->SetTimings(1000, 60, 10);
        QString end;
        QObject::connect(transfer.get(), &ParameterTransfer::Finished,
                         [&](const QString& text, bool) { end = text; });
        // The question is asked when the fifth module output record goes out.
        int frames = 0;
        QByteArray asked;
        QObject::connect(transfer.get(), &ParameterTransfer::FunctionProgress,
                         [&](const QString&, int position, int) {
                             if (transfer->FunctionIndex() == 3 && position == 5 &&
                                 asked.isEmpty()) {
                                 asked = transfer->LastFrame();
                                 ++frames;
                             }
                         });
        const auto request =
            usb ? Usb(Direction::PcToController, {3}) : Tcp(Direction::PcToController, {3}, {1});
        ASSERT_TRUE(transfer->Start(identities_, request));
        ASSERT_TRUE(WaitUntil([&] { return !asked.isEmpty() || transfer->State() == tsIdle; }));
        ASSERT_TRUE(transfer->AskStop());
        const QByteArray waiting = TRecordFrame::Request(TTableCode::tcModuleOutputs, 0).left(2);
        Wait(1100); // longer than the watchdog: no resend, no failure while the question is shown
        EXPECT_EQ(transfer->State(), tsStopAsked);
        EXPECT_GE(transfer->PollsSent(), 3);
        const QByteArray pending = transfer->LastFrame();
        transfer->AnswerStop(false);
        EXPECT_EQ(transfer->State(), tsRunning);
        ASSERT_TRUE(WaitUntil([&] { return transfer->State() == tsIdle; }));
        EXPECT_EQ(end, Success());
        // The frame that was out when the question came went out again after No.
        const QList<QByteArray> frames_ = usb ? QList<QByteArray>() : a_.ReceivedPlain();
        if (!usb) {
            EXPECT_EQ(frames_.count(pending), 2);
            EXPECT_GE(frames_.count(PollFrame()), 3);
        }
        (void)waiting;
    }
    // Yes stops the transfer.
    auto transfer = Transfer(sites_->SourceDatabases());
    ASSERT_TRUE(transfer->Start(identities_, Tcp(Direction::PcToController, {3}, {1})));
    ASSERT_TRUE(WaitUntil([&] { return transfer->FunctionIndex() == 3; }));
    ASSERT_TRUE(transfer->AskStop());
    transfer->AnswerStop(true);
    ASSERT_TRUE(WaitUntil([&] { return transfer->State() == tsIdle; }));
    EXPECT_EQ(transfer->EndText(), MessageTable::Infos(12));
    EXPECT_FALSE(transfer->Succeeded());
}

struct LatePollCase {
    const char* name;
    FrameAction pollAnswer; // what the controller does with the poll out when No is answered
    bool resendLost;        // the resent frame's first answer is lost
};

// No while a poll is still unanswered: the poll's answer comes late, or in one read with the
// answer to the resent frame. Neither may be taken for the resent frame's answer nor leave the
// transfer without its watchdog: the transfer goes on to its end.
TEST_F(TransferFixture, LatePollAnswerAfterNoNeverHangsTheTransfer) {
    ASSERT_TRUE(sites_->Fill({1, 2, false}));
    const LatePollCase cases[] = {
        {"poll answered late, resent frame unanswered", FrameAction::Delayed(300), true},
        {"poll answered with the resent frame", FrameAction::HeldForNext(), false},
    };
    for (const LatePollCase& c : cases) {
        SCOPED_TRACE(c.name);
        a_.ClearReceived();
        auto transfer = Transfer(sites_->SourceDatabases());
        transfer->SetTimings(1000, 60, 10);
        bool asked = false;
        QObject::connect(transfer.get(), &ParameterTransfer::FunctionProgress,
                         [&](const QString&, int position, int) {
                             if (transfer->FunctionIndex() == 3 && position == 5)
                                 asked = true;
                         });
        int polls = 0;
        QObject::connect(&a_, &ControllerSimulator::FrameReceived,
                         [&](int, const QByteArray& plain) { polls += plain == PollFrame(); });
        ASSERT_TRUE(transfer->Start(identities_, Tcp(Direction::PcToController, {3}, {1})));
        ASSERT_TRUE(WaitUntil([&] { return asked || transfer->State() == tsIdle; }));
        ASSERT_TRUE(transfer->AskStop());
        ASSERT_TRUE(WaitUntil([&] { return polls >= 2; })); // answered as usual
        const QByteArray pending = transfer->LastFrame();
        a_.Controller().Script(FrameMatch::Operation(opPoll), c.pollAnswer);
        if (c.resendLost) {
            const auto byte = [&](int i) { return int(static_cast<unsigned char>(pending[i])); };
            a_.Controller().Script(FrameMatch{opWriteRecord, byte(1), (byte(2) << 8) | byte(3)},
                                   FrameAction::Silent());
        }
        // No as soon as the controller has the next poll, before its answer is read.
        const int before = polls;
        ASSERT_TRUE(WaitUntil([&] { return polls > before; }));
        transfer->AnswerStop(false);
        EXPECT_TRUE(WaitUntil([&] { return transfer->State() == tsIdle; }, 15000));
        EXPECT_EQ(transfer->EndText(), Success());
        EXPECT_GE(a_.ReceivedPlain().count(pending), 2);
        a_.Controller().ClearScript();
        QObject::disconnect(&a_, &ControllerSimulator::FrameReceived, nullptr, nullptr);
    }
}

// An unanswered frame goes out once more, unchanged, after the watchdog's interval; the
// transfer goes on when that one is answered and fails when it is not.
TEST_F(TransferFixture, WatchdogRepeatsTheFrameOnceThenFails) {
    ASSERT_TRUE(sites_->Fill({1, 2, false}));
    a_.Controller().Script(FrameMatch{opWriteRecord, 0x04, 0}, FrameAction::Silent(), 1);
    auto transfer = Transfer(sites_->SourceDatabases());
    transfer->SetTimings(150, 5000, 10);
    EXPECT_EQ(RunTransfer(*transfer, identities_, Tcp(Direction::PcToController, {1}, {1})),
              Success());
    int security = 0;
    for (const QByteArray& frame : a_.ReceivedPlain())
        security += frame.size() > 2 && frame[0] == char(opWriteRecord) && frame[1] == 0x04;
    EXPECT_EQ(security, 2);

    a_.ClearReceived();
    a_.Controller().Script(FrameMatch{opReadRecord, 0x02, 0}, FrameAction::Silent(), 2);
    ASSERT_TRUE(sites_->ClearTarget(1));
    auto reader = Transfer(sites_->TargetDatabases());
    reader->SetTimings(150, 5000, 10);
    EXPECT_EQ(RunTransfer(*reader, identities_, Tcp(Direction::ControllerToPc, {1}, {1})),
              MessageTable::Infos(52));
    int requests = 0;
    for (const QByteArray& frame : a_.ReceivedPlain())
        requests += frame == TRecordFrame::Request(TTableCode::tcControllerOutputs, 0);
    EXPECT_EQ(requests, 2);
}

// A user whose details row the database refuses is noted even when he is not the last user
// read: every record's notes reach the transfer's list, not only the last record's.
TEST_F(TransferFixture, NotesOfEveryRecordReachTheTransfer) {
    ASSERT_TRUE(sites_->Fill({2, 3, false}));
    auto writer = Transfer(sites_->SourceDatabases());
    ASSERT_EQ(RunTransfer(*writer, identities_, Tcp(Direction::PcToController, {13}, {1})),
              Success());

    ASSERT_TRUE(sites_->ClearTarget(2));
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(),
                                    "CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'"));
    ASSERT_TRUE(TransferSites::Exec(
        sites_->Target(), "CREATE TRIGGER TEST_REFUSE_FIRST_DETAILS FOR T_INFOS_UTILISATEURS_IFU "
                          "BEFORE INSERT AS BEGIN IF (NEW.UTI_ID = (SELECT MIN(NUMERO) FROM "
                          "T_UTILISATEURS_UTI WHERE NUMERO > 0)) THEN EXCEPTION E_TEST_REFUSED; "
                          "END"));
    auto reader = Transfer(sites_->TargetDatabases());
    RunTransfer(*reader, identities_, Tcp(Direction::ControllerToPc, {13}, {1}));
    EXPECT_TRUE(reader->Notes().contains(MessageTable::Infos(47)))
        << reader->Notes().join("; ").toStdString();
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DROP TRIGGER TEST_REFUSE_FIRST_DETAILS"));
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DROP EXCEPTION E_TEST_REFUSED"));
}

// A read of the users that ends before its last user, at a stop or at a user row the database
// refuses: the note on the first user's refused details (noted before the end) still reaches
// the transfer's list, and the users stored before the end are kept.
TEST_F(TransferFixture, NotesOfTheUsersStoredReachTheTransferAtAStopAndAtAStoreError) {
    ASSERT_TRUE(sites_->Fill({2, 6, false}));
    auto writer = Transfer(sites_->SourceDatabases());
    ASSERT_EQ(RunTransfer(*writer, identities_, Tcp(Direction::PcToController, {13}, {1})),
              Success());
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(),
                                    "CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'"));
    ASSERT_TRUE(TransferSites::Exec(
        sites_->Target(), "CREATE TRIGGER TEST_REFUSE_FIRST_DETAILS FOR T_INFOS_UTILISATEURS_IFU "
                          "BEFORE INSERT AS BEGIN IF (NEW.UTI_ID = 1) THEN EXCEPTION "
                          "E_TEST_REFUSED; END"));
    ASSERT_TRUE(TransferSites::Exec(
        sites_->Target(),
        "CREATE TRIGGER TEST_REFUSE_FIFTH_USER FOR T_UTILISATEURS_UTI BEFORE "
        "INSERT AS BEGIN IF (NEW.NUMERO = 5) THEN EXCEPTION E_TEST_REFUSED; END"));
    const struct {
        const char* name;
        bool stop; // else the fifth user's row is refused
    } cases[] = {{"stopped at the fourth user", true}, {"fifth user refused", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sites_->ClearTarget(2));
        a_.Controller().ClearScript();
        // The refusal of the fifth user, on or off for the case.
        ASSERT_TRUE(TransferSites::Exec(sites_->Target(),
                                        QStringLiteral("ALTER TRIGGER TEST_REFUSE_FIFTH_USER %1")
                                            .arg(c.stop ? "INACTIVE" : "ACTIVE")));
        const QByteArray fourth = TRecordFrame::Request(TUserRecord::Code, 3);
        if (c.stop)
            a_.Controller().Script(FrameMatch{opReadRecord, int(TUserRecord::Code), 3},
                                   FrameAction::Silent());
        auto reader = Transfer(sites_->TargetDatabases());
        if (c.stop) {
            ASSERT_TRUE(reader->Start(identities_, Tcp(Direction::ControllerToPc, {13}, {1})));
            ASSERT_TRUE(WaitUntil(
                [&] { return reader->LastFrame() == fourth || reader->State() == tsIdle; }));
            ASSERT_TRUE(reader->AskStop());
            reader->AnswerStop(true);
            ASSERT_TRUE(WaitUntil([&] { return reader->State() == tsIdle; }));
            EXPECT_EQ(reader->EndText(), MessageTable::Infos(12));
        } else {
            RunTransfer(*reader, identities_, Tcp(Direction::ControllerToPc, {13}, {1}));
            EXPECT_FALSE(reader->Succeeded());
        }
        EXPECT_TRUE(reader->Notes().contains(MessageTable::Infos(47)))
            << reader->Notes().join("; ").toStdString();
        // The first user goes with his refused details, as the user record does.
        QSqlQuery users(sites_->Target());
        ASSERT_TRUE(users.exec("SELECT NUMERO FROM T_UTILISATEURS_UTI WHERE NUMERO > 0 ORDER BY "
                               "NUMERO"));
        QList<int> kept;
        EXPECT_TRUE(QueryRows::Read(users, [&] { kept << users.value(0).toInt(); }))
            << QueryRows::Error(users).toStdString();
        EXPECT_EQ(kept, c.stop ? QList<int>({2, 3}) : QList<int>({2, 3, 4}))
            << "the users before the end are kept";
    }
    a_.Controller().ClearScript();
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DROP TRIGGER TEST_REFUSE_FIFTH_USER"));
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DROP TRIGGER TEST_REFUSE_FIRST_DETAILS"));
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DROP EXCEPTION E_TEST_REFUSED"));
}

} // namespace
} // namespace tess::test
