// Event records from the service to every supervision client: order, pace, one write per
// record, records cut from reads of any size, late clients and the allow list.
#include "tests/gateway/GatewayFixture.h"
#include "tests/simulators/StalledPeer.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/PeerAccountTable.h"

#include "common/net/SuiteAccounts.h"
#include "common/texts/StringResources.h"

#include <QElapsedTimer>

namespace tess::test {
namespace {

class GatewayForwardingTest : public GatewayFixture {
protected:
    // Records numbered by their sequence bytes, so that each one is told apart.
    static QList<QByteArray> Records(int first, int count) {
        QList<QByteArray> records;
        for (int i = first; i < first + count; ++i)
            records.append(Record(3, i, 200 + i, i));
        return records;
    }
    static QByteArray Joined(const QList<QByteArray>& records) {
        QByteArray bytes;
        for (const QByteArray& record : records)
            bytes += record;
        return bytes;
    }

    SupervisionClientSimulator& Client(const QHostAddress& from = QHostAddress()) {
        clients_.push_back(std::make_unique<SupervisionClientSimulator>());
        EXPECT_TRUE(clients_.back()->Connect(form_->SupervisionServerPort(), from));
        return *clients_.back();
    }
    bool WaitForClients(int count) {
        return WaitUntil([&] { return form_->SupervisionClientCount() == count; });
    }

    std::vector<std::unique_ptr<SupervisionClientSimulator>> clients_;
};

TEST_F(GatewayForwardingTest, EveryClientGetsEveryRecordInOrderEachInOneWrite) {
    CreateLoggedIn();
    SupervisionClientSimulator& a = Client();
    SupervisionClientSimulator& b = Client();
    SupervisionClientSimulator& c = Client();
    ASSERT_TRUE(WaitForClients(3));

    const QList<QByteArray> records = Records(0, 5);
    ASSERT_TRUE(standIn_.PushToGateway(Joined(records)));
    for (SupervisionClientSimulator* client : {&a, &b, &c}) {
        ASSERT_TRUE(client->WaitForRecords(5));
        EXPECT_EQ(client->Records(), records);
        // Records go out one interval apart: each arrives by itself, 10 bytes.
        for (const QByteArray& read : client->Reads())
            EXPECT_EQ(read.size(), 10);
    }
    EXPECT_TRUE(form_->Queue().IsEmpty());
}

TEST_F(GatewayForwardingTest, TheFirstRecordGoesAtOnceAndTheOthersOnePerInterval) {
    // An interval that never ends by itself: the test ends it.
    forwardIntervalMs_ = 3600 * 1000;
    CreateLoggedIn();
    SupervisionClientSimulator& client = Client();
    ASSERT_TRUE(WaitForClients(1));

    const QList<QByteArray> records = Records(0, 3);
    ASSERT_TRUE(standIn_.PushToGateway(Joined(records)));
    ASSERT_TRUE(client.WaitForRecords(1));
    WaitUntil([&] { return client.Records().size() > 1; }, 200);
    EXPECT_EQ(client.Records().size(), 1);
    EXPECT_EQ(form_->Queue().Size(), 2);

    form_->Queue().Tick();
    ASSERT_TRUE(client.WaitForRecords(2));
    form_->Queue().Tick();
    ASSERT_TRUE(client.WaitForRecords(3));
    EXPECT_EQ(client.Records(), records);
    // The interval after the last record finds nothing: the next record goes at once again.
    form_->Queue().Tick();
    EXPECT_FALSE(form_->Queue().IsDraining());
    ASSERT_TRUE(standIn_.PushToGateway(Records(3, 1).first()));
    EXPECT_TRUE(client.WaitForRecords(4));
}

TEST_F(GatewayForwardingTest, RecordsCoalescedOrSplitByTheNetworkAreAllForwarded) {
    CreateLoggedIn();
    SupervisionClientSimulator& client = Client();
    ASSERT_TRUE(WaitForClients(1));
    const QList<QByteArray> records = Records(0, 6);
    const QByteArray stream = Joined(records);

    ASSERT_TRUE(standIn_.PushToGateway(stream.mid(0, 20))); // two records in one read
    ASSERT_TRUE(client.WaitForRecords(2));
    ASSERT_TRUE(standIn_.PushToGateway(stream.mid(20, 25))); // two and a half
    ASSERT_TRUE(client.WaitForRecords(4));
    ASSERT_TRUE(standIn_.PushToGateway(stream.mid(45, 5))); // the other half
    ASSERT_TRUE(client.WaitForRecords(5));
    ASSERT_TRUE(standIn_.PushToGateway(stream.mid(50, 4))); // one record over two reads
    WaitUntil([] { return false; }, 50);
    ASSERT_TRUE(standIn_.PushToGateway(stream.mid(54, 6)));
    ASSERT_TRUE(client.WaitForRecords(6));
    EXPECT_EQ(client.Records(), records);
    EXPECT_EQ(client.Received().size(), 60);
}

TEST_F(GatewayForwardingTest, ALateClientGetsOnlyTheRecordsForwardedAfterItCame) {
    CreateLoggedIn();
    SupervisionClientSimulator& early = Client();
    ASSERT_TRUE(WaitForClients(1));
    ASSERT_TRUE(standIn_.PushToGateway(Joined(Records(0, 2))));
    ASSERT_TRUE(early.WaitForRecords(2));
    ASSERT_TRUE(WaitUntil([&] { return !form_->Queue().IsDraining(); }));

    SupervisionClientSimulator& late = Client();
    ASSERT_TRUE(WaitForClients(2));
    EXPECT_TRUE(late.Reads().isEmpty()) << "nothing is sent when a client connects";
    ASSERT_TRUE(standIn_.PushToGateway(Records(2, 1).first()));
    ASSERT_TRUE(late.WaitForRecords(1));
    ASSERT_TRUE(early.WaitForRecords(3));
    EXPECT_EQ(late.Records(), Records(2, 1));
    EXPECT_EQ(early.Records(), Records(0, 3));
}

TEST_F(GatewayForwardingTest, RecordsWithNoClientAreTakenAtThePaceAndLost) {
    CreateLoggedIn();
    ASSERT_TRUE(standIn_.PushToGateway(Joined(Records(0, 3))));
    ASSERT_TRUE(WaitUntil([&] { return form_->Queue().IsDraining(); }));
    ASSERT_TRUE(WaitUntil([&] { return form_->Queue().IsEmpty(); }));
    SupervisionClientSimulator& client = Client();
    ASSERT_TRUE(WaitForClients(1));
    ASSERT_TRUE(standIn_.PushToGateway(Records(3, 1).first()));
    ASSERT_TRUE(client.WaitForRecords(1));
    EXPECT_EQ(client.Records(), Records(3, 1));
}

// Why a supervision client gets nothing is in the log: whether the service sends records at
// all (once a link), records that found no client (once until a client comes), and each client
// taken, with its account for a client of this computer, and gone.
TEST_F(GatewayForwardingTest, TheLogSaysWhetherRecordsCameAndWhichClientTookThem) {
    peerAccount_ = [](const QTcpSocket&) { return std::optional<uint>(0); };
    CreateLoggedIn();
    ASSERT_TRUE(standIn_.PushToGateway(Joined(Records(0, 2))));
    ASSERT_TRUE(WaitUntil([&] { return form_->Queue().IsDraining(); }));
    ASSERT_TRUE(WaitUntil([&] { return form_->Queue().IsEmpty(); }));
    SupervisionClientSimulator& client = Client();
    ASSERT_TRUE(WaitForClients(1));
    ASSERT_TRUE(standIn_.PushToGateway(Records(2, 1).first()));
    ASSERT_TRUE(client.WaitForRecords(1));
    client.Disconnect();
    ASSERT_TRUE(WaitForClients(0));
    ASSERT_TRUE(standIn_.PushToGateway(Records(3, 1).first()));
    const QString unsent = "Événements non transmis : aucun poste de supervision connecté";
    ASSERT_TRUE(WaitUntil([&] { return LogCount(unsent) == 2; }));

    QStringList log = LogTexts();
    log = log.mid(log.indexOf(StringResources::Text(303)) + 1);
    EXPECT_EQ(log,
              QStringList({"Événements reçus du service", unsent,
                           "Poste de supervision connecté : 127.0.0.1, compte root (0)",
                           "Poste de supervision déconnecté : 127.0.0.1, compte root (0)", unsent}))
        << log.join('|').toStdString();
}

TEST_F(GatewayForwardingTest, WhatAClientSendsIsHandedOnAndNeverAnswered) {
    CreateLoggedIn();
    QByteArray handedOn;
    QObject::connect(form_.get(), &TForm_Quorvane::SupervisionDataReceived,
                     [&](QTcpSocket*, const QByteArray& data) { handedOn += data; });
    SupervisionClientSimulator& client = Client();
    ASSERT_TRUE(WaitForClients(1));
    client.Send("commande");
    ASSERT_TRUE(WaitUntil([&] { return handedOn == "commande"; }));
    ASSERT_TRUE(standIn_.PushToGateway(Records(0, 1).first()));
    ASSERT_TRUE(client.WaitForRecords(1));
    EXPECT_EQ(client.Received(), Records(0, 1).first());
}

// One rule for every client of this computer, whichever of its addresses it comes from (a
// supervision program using the computer's network address, which SupervAllow lists): its
// account, as the command port has it. A client of another host that SupervAllow lists is the
// address rule's alone. The kernel's answers are given for each row.
TEST_F(GatewayForwardingTest, EveryClientOfThisComputerIsJudgedByItsAccountWhateverItsAddress) {
    const PeerRow* row = nullptr;
    peerAccount_ = [&](const QTcpSocket&) { return row->account; };
    accountPolicy_ = &PeerRow::Allowed;
    peerLocality_ = [&](const QTcpSocket&) { return row->onThisComputer; };
    CreateLoggedIn();
    int sequence = 0;
    for (const PeerRow& current : PeerRows()) {
        row = &current;
        SCOPED_TRACE(row->Trace());
        SupervisionClientSimulator client;
        ASSERT_TRUE(client.Connect(form_->SupervisionServerPort()));
        const bool admitted = !row->onThisComputer || row->AllowedAccount();
        if (admitted) {
            ASSERT_TRUE(WaitForClients(1));
            const QByteArray record = Record(3, 7, 201, ++sequence);
            ASSERT_TRUE(standIn_.PushToGateway(record));
            ASSERT_TRUE(client.WaitForRecords(1));
            EXPECT_EQ(client.Received(), record);
            client.Disconnect();
            ASSERT_TRUE(WaitForClients(0));
        } else {
            EXPECT_TRUE(client.WaitForClose());
            EXPECT_EQ(form_->SupervisionClientCount(), 0);
        }
    }
}

TEST_F(GatewayForwardingTest, TheAllowListRefusesAnUnlistedPeerAtOnce) {
    SetSetting("Frontal", "SupervAllow", "127.0.0.2");
    CreateLoggedIn();
    SupervisionClientSimulator refused;
    ASSERT_TRUE(refused.Connect(form_->SupervisionServerPort()));
    EXPECT_TRUE(refused.WaitForClose());
    EXPECT_TRUE(WaitUntil([&] {
        return LogCount(QStringLiteral("Connexions supervision refusées : 1 (adresse non "
                                       "autorisée 1) ; adresses 1 : 127.0.0.1")) == 1;
    }));

    SupervisionClientSimulator& listed = Client(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(WaitForClients(1));
    ASSERT_TRUE(standIn_.PushToGateway(Records(0, 1).first()));
    ASSERT_TRUE(listed.WaitForRecords(1));
    EXPECT_TRUE(refused.Reads().isEmpty());
}

// Without an allow list only the local host may connect. Refusals are counted for the port: the
// first at once, the rest in one line a minute (or at the closing), whatever the addresses and
// the accepted connections between them, so that peers trying again and again never flood the
// log.
TEST_F(GatewayForwardingTest, WithoutAnAllowListOnlyTheLocalHostIsAccepted) {
    CreateLoggedIn();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Client(QHostAddress("127.0.0.3")).WaitForClose());
    EXPECT_TRUE(Client(QHostAddress("127.0.0.4")).WaitForClose());
    Client();
    EXPECT_TRUE(WaitForClients(1));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Client(QHostAddress("127.0.0.3")).WaitForClose());
    EXPECT_EQ(form_->SupervisionClientCount(), 1);
    const QString title = QString::fromUtf8(TForm_Quorvane::RefusedConnectionsTitle);
    EXPECT_EQ(LogTexts().filter(title),
              QStringList{title + " : 1 (adresse non autorisée 1) ; adresses 1 : 127.0.0.3"});
    form_->SupervisionRefusals().Flush();
    EXPECT_EQ(LogTexts().filter(title).value(1),
              title + " : 5 (adresse non autorisée 5) ; adresses 2 : 127.0.0.3, 127.0.0.4");
}

// Two thousand connections alternating between a refused address and the local host: every
// refusal counted, in one line a period (shortened to 300 ms), never a line per refusal. Each
// local connection is let go by the gateway before the next one comes: on a busy machine the
// gateway may not have seen the earlier ones close yet, and the local host's bound of
// connections would refuse the next ones ("trop de connexions"), counted for the port too.
TEST_F(GatewayForwardingTest, AlternatingRefusedAndAcceptedConnectionsGiveOneLineAPeriod) {
    constexpr int BoundMs = 30000;
    CreateLoggedIn();
    form_->SupervisionRefusals().SetPeriodMs(300);
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 1000; ++i) {
        {
            test::ConnectionFlood refused(form_->SupervisionServerPort(), 1,
                                          QHostAddress("127.0.0.3"));
            test::ConnectionFlood local(form_->SupervisionServerPort(), 1);
            ASSERT_TRUE(WaitUntil(
                [&] { return form_->SupervisionRefusals().PortRefusals() == i + 1; }, BoundMs))
                << "connection " << i << ": " << form_->SupervisionRefusals().PortRefusals()
                << " refusals";
            ASSERT_TRUE(WaitUntil([&] { return form_->SupervisionClientCount() == 1; }, BoundMs));
        }
        // Let go: out of the gate's count, which bounds the local host's connections.
        ASSERT_TRUE(
            WaitUntil([&] { return form_->SupervisionGate().Bounds().Count() == 0; }, BoundMs));
    }
    const qint64 periods = elapsed.elapsed() / 300 + 1;
    form_->SupervisionRefusals().Flush();
    const QStringList lines =
        LogTexts().filter(QString::fromUtf8(TForm_Quorvane::RefusedConnectionsTitle));
    EXPECT_LE(lines.size(), periods + 1);
    int total = 0;
    for (const QString& line : lines)
        total += line.section(QStringLiteral(" : "), 1, 1).section(' ', 0, 0).toInt();
    EXPECT_EQ(total, 1000);
}

// A supervision client that reads no more: the records it cannot take are dropped for it once
// its unsent bytes reach the write limit, so that it never grows the gateway's memory; a client
// that reads goes on getting every record.
TEST_F(GatewayForwardingTest, AClientThatReadsNoMoreNeverHoldsMoreThanTheWriteLimit) {
    constexpr qint64 Limit = 4096;
    CreateLoggedIn();
    form_->SetWriteLimit(Limit);
    StalledPeer stalled;
    ASSERT_TRUE(stalled.Connect(form_->SupervisionServerPort()));
    ASSERT_TRUE(WaitForClients(1));

    // Far more than the system's buffers take; each record is forwarded in its own write.
    const QByteArray record = Records(0, 1).first();
    for (int i = 0; i < 200000 && form_->DroppedWrites() < 100; ++i) {
        form_->Queue().Append(record);
        form_->ForwardOldestRecord();
    }
    EXPECT_LE(form_->UnsentSupervisionBytes(), Limit);
    EXPECT_GT(form_->DroppedWrites(), 0);

    SupervisionClientSimulator& reading = Client();
    ASSERT_TRUE(WaitForClients(2));
    form_->Queue().Clear();
    ASSERT_TRUE(standIn_.PushToGateway(Records(1, 1).first()));
    ASSERT_TRUE(reading.WaitForRecords(1));
    EXPECT_EQ(reading.Records(), Records(1, 1));
}

// A supervision program on this machine, for real under the account nobody: the kernel's answer
// for its socket names the account, which may not drive the suite, so it is closed at once and
// counted in the port's line; once a member of the allowed group (a group nobody is in for real
// stands for `tessaline`), it is admitted and gets the records.
class SupervisionAccountTest : public GatewayForwardingTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(SupervisionAccountTest, ALocalClientIsAdmittedOnlyUnderAnAccountAllowedToDriveTheSuite) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    const bool member = GetParam();
    if (member)
        accountPolicy_ = [](uint account) { return SuiteAccounts::IsInGroup(account, "nogroup"); };
    else
        ASSERT_FALSE(SuiteAccounts::MayDriveTheSuite(ForeignAccount::NobodyUid));
    CreateLoggedIn();
    const QByteArray record = Record(3, 7, 201, 1);
    ForeignClient nobody(form_->SupervisionServerPort(), QByteArray(), 10, 3000);
    if (member) {
        ASSERT_TRUE(WaitForClients(1));
        ASSERT_TRUE(standIn_.PushToGateway(record));
    }
    ASSERT_TRUE(nobody.Wait());
    EXPECT_TRUE(nobody.Connected());
    EXPECT_EQ(nobody.ClosedByServer(), !member);
    EXPECT_EQ(nobody.Answer(), member ? record : QByteArray());
    const QString refused =
        QStringLiteral("Connexions supervision refusées : 1 (compte non autorisé 1) ; adresses 1 : "
                       "127.0.0.1 ; comptes 1 : %1 (65534)")
            .arg(SuiteAccounts::AccountName(ForeignAccount::NobodyUid));
    EXPECT_EQ(LogCount(refused), member ? 0 : 1) << LogTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Accounts, SupervisionAccountTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Member" : "Stranger";
                         });

// Group members holding idle connections by the dozen never keep another out: once the port is
// full, a newcomer's account holding fewer takes the place of the oldest connection of the
// account holding most.
TEST_F(GatewayForwardingTest, IdleClientsOfSomeAccountsNeverKeepAnotherAccountOut) {
    // Every connection stands for an account of its own group of 16 (four accounts fill the
    // port), but those from the genuine client's port.
    QTcpSocket genuine;
    ASSERT_TRUE(genuine.bind(QHostAddress::LocalHost, 0));
    const quint16 genuinePort = genuine.localPort();
    int next = 0;
    peerAccount_ = [genuinePort, &next](const QTcpSocket& socket) -> std::optional<uint> {
        if (socket.peerPort() == genuinePort)
            return 0;
        return 5000 + next++ / TForm_Quorvane::SupervisionConnectionsPerPeer;
    };
    accountPolicy_ = [](uint) { return true; };
    CreateLoggedIn();
    constexpr int Idle = TForm_Quorvane::SupervisionConnections;
    ConnectionFlood idle(form_->SupervisionServerPort(), Idle, QHostAddress::LocalHost,
                         [&] { return form_->SupervisionClientCount(); });
    ASSERT_TRUE(WaitForClients(Idle));
    genuine.connectToHost(QHostAddress::LocalHost, form_->SupervisionServerPort());
    ASSERT_TRUE(genuine.waitForConnected(3000));
    ASSERT_TRUE(WaitUntil([&] { return form_->SupervisionGate().MadeRoom() == 1; }));
    EXPECT_EQ(form_->SupervisionClientCount(), Idle);
    const QByteArray record = Record(3, 7, 201, 1);
    ASSERT_TRUE(standIn_.PushToGateway(record));
    ASSERT_TRUE(WaitUntil([&] { return genuine.bytesAvailable() >= 10; }));
    EXPECT_EQ(genuine.readAll(), record);
}

} // namespace
} // namespace tess::test
