// The controller event server inside the service, on real databases: frames reach the event
// processor on the database thread and are acknowledged after its transaction, an error leaves
// the frame unacknowledged and its writes undone, "A" waits for the frame in progress, and the
// peer check reads the controllers' addresses.
#include "centralisation/ControllerEventServer.h"
#include "centralisation/RefusedFrames.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/Registry.h"
#include "common/texts/StringResources.h"
#include "tests/centralisation/ServiceFixture.h"
#include "tests/simulators/EventControllerSimulator.h"

#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <thread>

namespace tess {
namespace {

using test::CommandClient;
using test::EventControllerSimulator;

struct ProcessedFrame {
    QByteArray frame;
    int connectionId = 0;
    bool databasesOpen = false;
};

class ServiceControllerEventsTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        ASSERT_TRUE(site_.Exec("CREATE TABLE TEST_FRAMES (COUNTER INTEGER)"));
        ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE) "
                               "VALUES (2, 'Hall', 7777)"));
        AddConnexion("O");
    }

    void TearDown() override {
        Registry::DeleteKey(Registry::Root::Machine, ControllerEventServer::SettingsKey);
        ServiceFixture::TearDown();
    }

    // The service running with its controller server open, frames recorded (and a row written
    // per frame) by the processor on the database thread.
    void Start() {
        MakeService(false);
        service_->SetEventProcessor(
            [this](DatabaseSession& session, const QByteArray& frame, int connectionId) {
                if (gate_)
                    gate_->acquire();
                QSqlQuery insert(session.IBDatabase1());
                insert.prepare("INSERT INTO TEST_FRAMES (COUNTER) VALUES (?)");
                insert.addBindValue(static_cast<unsigned char>(frame[20]));
                const bool written = insert.exec();
                {
                    QMutexLocker lock(&mutex_);
                    processed_.append({frame, connectionId, session.IBDatabase1().isOpen()});
                }
                if (failOn_ != 0 && static_cast<unsigned char>(frame[20]) == failOn_)
                    throw TessalineError("trame refusée");
                if (!written && connectionId != 0)
                    throw TessalineError("écriture impossible");
            });
        service_->ServiceStart();
        ASSERT_TRUE(WaitForSequences(1));
        ASSERT_TRUE(service_->ControllerServer().IsOpen());
    }

    QList<ProcessedFrame> Processed() {
        QMutexLocker lock(&mutex_);
        return processed_;
    }

    int Rows() { return site_.Scalar("SELECT COUNT(*) FROM TEST_FRAMES").toInt(); }

    std::unique_ptr<EventControllerSimulator> Controller(const QString& from = QString()) {
        auto controller = std::make_unique<EventControllerSimulator>();
        controller->SetBusyRetry(20, 500);
        if (!from.isEmpty())
            controller->SetLocalAddress(QHostAddress(from));
        EXPECT_TRUE(controller->ConnectTo(service_->ControllerServer().Port()));
        return controller;
    }

    static QByteArray Frame(int controller, quint16 counter, qint32 siteCode = 7777) {
        EventControllerSimulator::EventFields fields;
        fields.controller = controller;
        fields.siteCode = siteCode;
        fields.eventClass = 1;
        fields.action = 1;
        fields.counter = counter;
        return EventControllerSimulator::ShortFrame(fields);
    }

    QMutex mutex_;
    QList<ProcessedFrame> processed_;
    QSemaphore* gate_ = nullptr;
    int failOn_ = 0;
};

TEST_F(ServiceControllerEventsTest, FrameAndConnectionEventReachTheProcessorAndAreStored) {
    Start();
    auto controller = Controller();
    controller->SendEvent(Frame(2, 7));
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    EXPECT_EQ(controller->Answers().last().bytes, QByteArray("ACK EVEN\x02\x07\x00", 11));
    // The acknowledgement follows the commit: the row is there.
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM TEST_FRAMES WHERE COUNTER = 7").toInt(), 1);
    CommandClient client(service_->CommandPort().Port());
    EXPECT_EQ(client.Ask("C", 11), QByteArray("CDCDDDDDDDD"));

    ASSERT_TRUE(test::WaitFor([&] { return Processed().size() == 2; }));
    const QList<ProcessedFrame> frames = Processed();
    EXPECT_EQ(frames[0].frame.left(22), Frame(2, 7));
    EXPECT_NE(frames[0].connectionId, 0);
    EXPECT_TRUE(frames[0].databasesOpen);
    EXPECT_EQ(frames[1].frame.size(), 22);
    EXPECT_EQ(frames[1].frame[15], 18);
    EXPECT_EQ(frames[1].connectionId, 0);
    EXPECT_EQ(CountLog("Centrale 2 connectée 127.0.0.1"), 1);
}

// A frame whose processing fails for a reason that would come back with it is not stored: its
// row is undone, and the frame is kept whole in the refused frames' file, named in the log line,
// before it is acknowledged (else the controller would send it again for ever and hold up every
// later event).
TEST_F(ServiceControllerEventsTest,
       AnErrorIsLoggedItsRowUndoneAndTheFrameKeptWholeBeforeItsAcknowledgement) {
    failOn_ = 9;
    Start();
    auto controller = Controller();
    controller->SendEvent(Frame(2, 1));
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    ASSERT_TRUE(test::WaitFor([&] { return Processed().size() == 2; })); // the frame and 318

    controller->SetBusyRetry(20, 0);
    controller->ClearAnswers();
    controller->SendRaw(Frame(2, 9));
    const QString kept =
        QStringLiteral("ProcessEvent : trame refusée ; trame gardée entière dans ") + DataFolder() +
        RefusedFrames::FileName;
    ASSERT_TRUE(test::WaitFor([&] { return !LogStartingWith(kept).isEmpty(); }));
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    EXPECT_EQ(Rows(), 2); // the first frame and its connection event; not the failed one
    QFile file(DataFolder() + RefusedFrames::FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> frames = RefusedFrames::FramesOf(file.readAll());
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first().left(22), Frame(2, 9));

    // The daemon goes on.
    controller->SendEvent(Frame(2, 10));
    EXPECT_TRUE(controller->WaitForAcknowledgement());
}

TEST_F(ServiceControllerEventsTest, StopCommandWaitsForTheFrameInProgress) {
    Start();
    auto controller = Controller();
    controller->SendEvent(Frame(2, 1));
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    ASSERT_TRUE(test::WaitFor([&] { return Processed().size() == 2; }));

    QSemaphore gate;
    gate_ = &gate;
    controller->ClearAnswers();
    controller->SendRaw(Frame(2, 2));
    ASSERT_TRUE(test::WaitFor([&] { return service_->ControllerServer().IsBusy(); }));
    CommandClient client(service_->CommandPort().Port());
    // The database thread finishes the frame while the main thread handles "A".
    std::thread release([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.release(10);
    });
    EXPECT_EQ(client.Ask("A", 1), QByteArray("A"));
    release.join();
    EXPECT_TRUE(controller->WaitForDisconnected());
    EXPECT_EQ(controller->ReceivedBytes(), QByteArray("ACK EVEN\x02\x02\x00", 11));
    const QList<ProcessedFrame> frames = Processed();
    ASSERT_GE(frames.size(), 4);
    EXPECT_TRUE(frames[2].databasesOpen);
    // The controller's disconnection event, handed over before the databases closed.
    EXPECT_EQ(frames[3].frame[14], 3);
    EXPECT_EQ(frames[3].frame[15], 17);
    EXPECT_TRUE(frames[3].databasesOpen);
    EXPECT_EQ(Rows(), 4);
    gate_ = nullptr;
}

TEST_F(ServiceControllerEventsTest, PeerCheckIsOnByDefaultAndAForgedFrameIsNeitherStoredNorBound) {
    // The service's own default, with no machine setting.
    parameters_.checkControllerPeers = ServiceParameters().checkControllerPeers;
    Registry::DeleteKey(Registry::Root::Machine, ControllerEventServer::SettingsKey);
    ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                           "VALUES (2, '127.0.0.2') MATCHING (NUM_CENT)"))
        << site_.LastError().toStdString();
    Start();
    EXPECT_TRUE(service_->ControllerServer().CheckControllerPeers());

    for (int attempt = 0; attempt < 2; ++attempt) {
        auto forger = Controller("127.0.0.3");
        forger->SendRaw(Frame(2, 1));
        EXPECT_TRUE(forger->WaitForDisconnected());
        EXPECT_TRUE(forger->Answers().isEmpty());
    }
    EXPECT_EQ(CountLog("Connexions centrales refusées : 1 (adresse d'aucune centrale 1) ; "
                       "adresses 1 : 127.0.0.3"),
              1);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(service_->Status().Bytes().at(2), 'D');

    auto genuine = Controller("127.0.0.2");
    genuine->SendEvent(Frame(2, 1));
    EXPECT_TRUE(genuine->WaitForAcknowledgement());
    EXPECT_EQ(service_->Status().Bytes().at(2), 'C');
}

TEST_F(ServiceControllerEventsTest, TheMachineSettingTurnsThePeerCheckOffForAddressTranslation) {
    parameters_.checkControllerPeers = ServiceParameters().checkControllerPeers;
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, ControllerEventServer::SettingsKey,
                                     ControllerEventServer::CheckControllerPeersValue, "0"));
    Start();
    EXPECT_FALSE(service_->ControllerServer().CheckControllerPeers());
    auto controller = Controller("127.0.0.3");
    controller->SendEvent(Frame(2, 1));
    EXPECT_TRUE(controller->WaitForAcknowledgement());
    Registry::DeleteKey(Registry::Root::Machine, ControllerEventServer::SettingsKey);
}

// With the peer check on and controller 2 at 127.0.0.2 in IDENTIFICATION.
class ServicePeerCheckTest : public ServiceControllerEventsTest {
protected:
    void SetUp() override {
        ServiceControllerEventsTest::SetUp();
        parameters_.checkControllerPeers = true;
        Registry::DeleteKey(Registry::Root::Machine, ControllerEventServer::SettingsKey);
        SetAddress(2, "127.0.0.2");
    }

    void SetAddress(int controller, const QVariant& address) {
        ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                               "VALUES (?, ?) MATCHING (NUM_CENT)",
                               {controller, address}))
            << site_.LastError().toStdString();
    }

    // A controller's first frame from the address: acknowledged, or its connection closed.
    bool Stores(const QString& from, qint32 siteCode = 7777) {
        auto controller = Controller(from);
        controller->SendRaw(Frame(2, 1, siteCode));
        const bool acknowledged = test::WaitFor(
            [&] {
                return controller->Count(EventControllerSimulator::Answer::Kind::AckEven) > 0 ||
                       !controller->IsConnected();
            },
            3000);
        return acknowledged &&
               controller->Count(EventControllerSimulator::Answer::Kind::AckEven) > 0;
    }
};

// The workstation gives controller 2 a new address while the service runs: the first refusal
// from it reads the table again (at most once in `addressReadMs`), and the next connection is
// accepted without "R".
struct ChangedAddressCase {
    const char* name;
    int addressReadMs;
    bool acceptedWithoutRestart;
};

class ChangedAddressTest : public ServicePeerCheckTest,
                           public ::testing::WithParamInterface<ChangedAddressCase> {};

TEST_P(ChangedAddressTest, AnAddressChangedInTheTableIsAcceptedWithoutRestart) {
    const ChangedAddressCase& c = GetParam();
    parameters_.addressReadMs = c.addressReadMs;
    Start();
    SetAddress(2, "127.0.0.4");

    EXPECT_FALSE(Stores("127.0.0.4")); // refused with the address read at the load
    if (!c.acceptedWithoutRestart) {
        EventControllerSimulator::Settle();
        EXPECT_EQ(service_->MonitoredControllers().Entry(2).address, "127.0.0.2");
        EXPECT_FALSE(Stores("127.0.0.4"));
        return;
    }
    ASSERT_TRUE(test::WaitFor(
        [&] { return service_->MonitoredControllers().Entry(2).address == "127.0.0.4"; }));
    EXPECT_TRUE(Stores("127.0.0.4"));
    EXPECT_EQ(service_->Status().Bytes().at(2), 'C');
    // The old address is a stranger's now.
    EXPECT_FALSE(Stores("127.0.0.2"));
    EXPECT_EQ(CountLog("Commande relance centralisation"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ReadAgain, ChangedAddressTest,
    ::testing::Values(ChangedAddressCase{"AfterTheInterval", 0, true},
                      ChangedAddressCase{"NotWithinTheInterval", 600000, false}),
    [](const ::testing::TestParamInfo<ChangedAddressCase>& info) { return info.param.name; });

TEST_F(ServicePeerCheckTest, AGuessingHoldKeepsNoWrongCodeAndLetsTheControllerStore) {
    Start();
    // The server's clock moved by hand; each third's place opens at its start.
    qint64 now = 0;
    service_->ControllerServer().SetClock([&now] { return now; });
    service_->ControllerServer().Throttle().SetDraw([](qint64) { return 0; });
    for (int attempt = 0; attempt < AddressThrottle::DefaultLimit; ++attempt)
        EXPECT_FALSE(Stores("127.0.0.2", 1234)) << attempt;
    EXPECT_TRUE(service_->ControllerServer().Throttle().IsBlocked("127.0.0.2", 2));
    // Held: the status block says so, and a wrong code is still refused unanswered, and
    // nothing of it is stored.
    CommandClient client(service_->CommandPort().Port());
    EXPECT_EQ(client.Ask("C", 11).at(2), ControllerEventServer::HeldState);
    const int rows = Rows();
    EXPECT_FALSE(Stores("127.0.0.2", 4321));
    EXPECT_EQ(Rows(), rows);
    // The controller's own code, at the next of the few places of the minute, stores.
    now += AddressThrottle::DefaultWindowMs / AddressThrottle::DefaultHeldJudgements;
    EXPECT_TRUE(Stores("127.0.0.2"));
    EXPECT_TRUE(test::WaitFor([&] { return Rows() > rows; }));

    // Away again (its connection closed), the hold still on: held; "R" lifts the hold, told in
    // the log.
    ASSERT_TRUE(test::WaitFor([&] { return service_->Status().Controller(2) != 'C'; }));
    EXPECT_EQ(client.Ask("C", 11).at(2), ControllerEventServer::HeldState);
    EXPECT_EQ(client.Ask("R", 1), QByteArray("R"));
    ASSERT_TRUE(WaitForSequences(2));
    EXPECT_FALSE(service_->ControllerServer().Throttle().IsBlocked("127.0.0.2", 2));
    EXPECT_EQ(LogStartingWith("Fin de la retenue de la centrale n° 2 depuis 127.0.0.2 : ").size(),
              1);
    EXPECT_EQ(client.Ask("C", 11).at(2), 'D');
    EXPECT_TRUE(Stores("127.0.0.2"));
}

TEST_F(ServicePeerCheckTest, ControllersWhoseAddressCanNeverMatchAreLoggedOnceAtLoad) {
    for (int n : {3, 5, 6})
        ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE) "
                               "VALUES (?, 'Porte', 7777)",
                               {n}));
    SetAddress(3, "porte-nord.dyndns.org"); // a host name of the editor's DDNS choices
    SetAddress(5, QVariant());              // no address
    SetAddress(6, "127.0.0.6");
    Start();
    const QString text = StringResources::Localised(TService_Tessaline::UnusableAddressText, 0);
    EXPECT_EQ(LogStartingWith(text),
              (QStringList{text + "3 : \"porte-nord.dyndns.org\"", text + "5 : \"\""}));
    EXPECT_EQ(text, QString::fromUtf8("Adresse IP absente ou invalide dans IDENTIFICATION, "
                                      "connexions refusées pour la centrale n° "));
    EXPECT_EQ(StringResources::Localised(TService_Tessaline::UnusableAddressText, 1000),
              QString::fromUtf8("Dirección IP ausente o inválida en IDENTIFICATION, conexiones "
                                "rechazadas para la central n° "));
}

TEST_F(ServiceControllerEventsTest, ServiceStopClosesBoundControllers) {
    Start();
    auto controller = Controller();
    controller->SendEvent(Frame(2, 1));
    ASSERT_TRUE(controller->WaitForAcknowledgement());
    service_->ServiceStop();
    EXPECT_TRUE(controller->WaitForDisconnected());
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
    EXPECT_EQ(service_->Status().Bytes(), QByteArray("DDDDDDDDDDD"));
}

} // namespace
} // namespace tess
