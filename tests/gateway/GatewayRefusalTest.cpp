// What the gateway refuses on its command port, and what that costs and leaves in the log: a
// foreign host under the default allow list, frames under a wrong key (never an attachment of
// the application database), and the refusal lines, one per peer and period at most.
#include "tests/gateway/GatewayCommandFixture.h"

#include "common/net/LoopbackPeerAccount.h"
#include "common/net/SuiteAccounts.h"
#include "gateway/server/CommandKeySource.h"
#include "gateway/server/RefusedFrameLog.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/ForeignAccount.h"

#include <QRegularExpression>
#include <QTest>

namespace tess::test {
namespace {

const QString RefusedFramesLine = QStringLiteral("Trames supervision refusées : ");

// --- the refusal lines

TEST(RefusedFrameLogTest, OneLinePerPeerAndPeriodWithTheCountOfEachReason) {
    using Reason = RefusedFrameLog::Reason;
    const QHostAddress a("127.0.0.2");
    const QHostAddress b("::ffff:127.0.0.3");
    {
        // A period far longer than the test: what comes within it is counted whatever the
        // machine's pace.
        QStringList lines;
        RefusedFrameLog log([&lines](const QString& line) { lines << line; }, 10 * 60 * 1000);
        log.Refuse(a, Reason::WrongKey);
        ASSERT_EQ(lines, QStringList{RefusedFramesLine + "127.0.0.2 : 1 (clé erronée 1)"})
            << "the first refusal of a quiet peer is written at once";
        for (int i = 0; i < 3; ++i)
            log.Refuse(a, Reason::WrongKey);
        log.Refuse(a, Reason::BadLength);
        log.Refuse(b, Reason::CommandRunning);
        EXPECT_EQ(lines.size(), 2) << "another peer has its own period";
        EXPECT_EQ(lines.last(), RefusedFramesLine + "127.0.0.3 : 1 (commande en cours 1)");
        // The closing writes what is still counted, in one line, once.
        log.Flush();
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines.last(),
                  RefusedFramesLine + "127.0.0.2 : 4 (clé erronée 3, longueur incorrecte 1)");
        log.Flush();
        EXPECT_EQ(lines.size(), 3);
    }
    // A short period: what came within it goes out when it is over (waited for), and after a
    // quiet period the next refusal is written at once again.
    QStringList lines;
    RefusedFrameLog log([&lines](const QString& line) { lines << line; }, 100);
    log.Refuse(a, Reason::WrongKey);
    log.Refuse(a, Reason::BadLength);
    ASSERT_TRUE(WaitUntil([&] { return lines.size() == 2; }, 5000));
    EXPECT_EQ(lines.last(), RefusedFramesLine + "127.0.0.2 : 1 (longueur incorrecte 1)");
    QTest::qWait(300); // longer than the period: the peer is quiet again
    EXPECT_EQ(lines.size(), 2) << "nothing more to say";
    log.Refuse(a, Reason::KeyUnreadable);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.last(), RefusedFramesLine + "127.0.0.2 : 1 (clé illisible 1)");
}

// --- the stored key's copy

class CommandKeySourceTest : public GatewayCommandFixture {};

TEST_F(CommandKeySourceTest, ReadOnceThenAgainAfterAPeriodOrWhenTheSiteChanges) {
    using Result = CommandKeySource::Result;
    const QString first = QString::fromLatin1(FirstKey);
    const QString renewed = QStringLiteral("1111222233334444");
    // A period far longer than the checks below take, however slow the machine; and one that
    // is short, whose end is waited for.
    CommandKeySource source(folder_.path(), 10 * 60 * 1000);
    CommandKeySource shortPeriod(folder_.path(), 50);
    EXPECT_EQ(source.Check(first), Result::Match);
    EXPECT_EQ(source.Check(first), Result::Match);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(source.Check(renewed), Result::Mismatch);
    EXPECT_EQ(source.Reads(), 1) << "wrong keys within the period read nothing";
    EXPECT_EQ(shortPeriod.Check(first), Result::Match);

    // A key changed behind the gateway's back: not seen within the period, seen once it is
    // over, by one more read.
    Exec("UPDATE CONNEXION SET CLE_QUORVANE = '1111222233334444'");
    EXPECT_EQ(source.Check(renewed), Result::Mismatch);
    EXPECT_EQ(source.Reads(), 1);
    EXPECT_TRUE(WaitUntil([&] { return shortPeriod.Check(renewed) == Result::Match; }, 10000));
    EXPECT_EQ(shortPeriod.Reads(), 2);
    source.Forget();
    EXPECT_EQ(source.Check(renewed), Result::Match);
    EXPECT_EQ(source.Reads(), 2);

    // Another site named in Tessaline.ini is read at once.
    SetSetting("Centralisation", "DatabaseSite", "ABSENT.FDB");
    EXPECT_EQ(source.Check(renewed), Result::Unreadable);
    EXPECT_EQ(source.Reads(), 3);
    EXPECT_TRUE(messages_.Texts().isEmpty()) << "the copy shows no box";

    Exec("UPDATE CONNEXION SET CLE_QUORVANE = ''");
    SetSetting("Centralisation", "DatabaseSite", site_.FileName());
    EXPECT_EQ(source.Check(QString()), Result::Mismatch) << "an empty key never matches";
}

// --- the gateway

class GatewayRefusalTest : public GatewayCommandFixture {
protected:
    // Every attachment of the application database made from now on leaves a row, by a
    // database trigger: what the gateway attaches is counted by the database itself.
    void CountApplicationAttachments() {
        QSqlQuery query(App());
        ASSERT_TRUE(query.exec("CREATE TABLE TEST_ATTACHMENTS (ATTACHMENT_ID BIGINT)"))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(query.exec("CREATE TRIGGER TEST_COUNT_ATTACHMENTS ON CONNECT AS BEGIN "
                               "INSERT INTO TEST_ATTACHMENTS VALUES (CURRENT_CONNECTION); END"))
            << query.lastError().text().toStdString();
    }
    int ApplicationAttachments() {
        QSqlQuery query(App());
        EXPECT_TRUE(query.exec("SELECT COUNT(*) FROM TEST_ATTACHMENTS"))
            << query.lastError().text().toStdString();
        return query.next() ? query.value(0).toInt() : -1;
    }
    QStringList RefusedFrameLines() const {
        return LogTexts().filter(QRegularExpression("^" + RefusedFramesLine));
    }
};

// Another local account opens connections by the thousand from 127.0.0.1 and sends nothing:
// its own bound closes the ones past it, the supervision system's account still connects and
// its command runs, and the gateway does not spin meanwhile.
TEST_F(GatewayRefusalTest, ElevenHundredIdleLocalConnectionsLeaveTheRightCommandRunning) {
    QTcpSocket genuine;
    ASSERT_TRUE(genuine.bind(QHostAddress::LocalHost, 0));
    const quint16 genuinePort = genuine.localPort();
    // Every local connection but the genuine one stands for the account 4242.
    peerAccount_ = [genuinePort](const QTcpSocket& socket) -> std::optional<uint> {
        return socket.peerPort() == genuinePort ? LoopbackPeerAccount::Find(socket)
                                                : std::optional<uint>(4242);
    };
    // An account of the group `tessaline`.
    accountPolicy_ = [](uint account) {
        return account == 4242 || SuiteAccounts::MayDriveTheSuite(account);
    };
    StartGateway();
    const quint16 port = form_->SupervisionServerPort();
    const double quiet = test::CpuShareWhileRunning(1000);
    test::ConnectionFlood idle(port, 1100, QHostAddress::LocalHost, [&] {
        return form_->SupervisionClientCount() - 1 + form_->SupervisionGate().Refused();
    });
    ASSERT_EQ(idle.Count(), 1100);
    // The simulator's client and 1100 idle ones: 16 kept for the account, the rest closed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return form_->SupervisionClientCount() + form_->SupervisionGate().Refused() >= 1101;
        },
        20000));
    EXPECT_EQ(form_->SupervisionClientCount(), TForm_Quorvane::SupervisionConnectionsPerPeer);
    // The first refusal at once, the others counted for the minute.
    EXPECT_EQ(LogTexts()
                  .filter(QRegularExpression("^Connexions supervision refusées : 1 \\(trop "
                                             "de connexions 1\\) ; adresses 1 : 127.0.0.1 ; "
                                             "comptes 1 : [^ ]+ \\(4242\\)$"))
                  .size(),
              1)
        << LogTexts().join('\n').toStdString();
    // Once the closings are over, the held connections cost nothing: the process takes no more
    // than it took before the flood (the test's own simulators and timers), 5 % at most.
    QTest::qWait(500);
    EXPECT_LT(test::CpuShareWhileRunning(1000), quiet + 0.05);

    genuine.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(genuine.waitForConnected(3000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return form_->SupervisionClientCount() == TForm_Quorvane::SupervisionConnectionsPerPeer + 1;
    }));
    const int acceptedBefore = accepted_;
    genuine.write(ReaderFrame(2, 130));
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted_ > acceptedBefore; }, WaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended_ == accepted_; }, WaitMs));
    EXPECT_EQ(Heads(2).size(), 1);
    EXPECT_NE(Keys(), QStringList{FirstKey}) << "the command ran and renewed the key";
}

// With the default settings a foreign host (a socket bound to 127.0.0.2) is closed at once,
// whatever it sends; once SupervAllow names it, its command runs.
TEST_F(GatewayRefusalTest, AForeignHostIsRefusedUntilSupervAllowNamesIt) {
    Create();
    SupervisionClientSimulator foreign;
    ASSERT_TRUE(foreign.Connect(form_->SupervisionServerPort(), QHostAddress("127.0.0.2")));
    foreign.Send(ReaderFrame(2, 130));
    EXPECT_TRUE(foreign.WaitForClose());
    QTest::qWait(200);
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(Keys(), QStringList{FirstKey});
    EXPECT_TRUE(Journal().isEmpty());
    EXPECT_EQ(LogCount(QStringLiteral("Connexions supervision refusées : 1 (adresse non "
                                      "autorisée 1) ; adresses 1 : 127.0.0.2")),
              1);
    form_.reset();

    SetSetting("Frontal", "SupervAllow", "127.0.0.1, 127.0.0.2");
    StartGateway(QString(), 3000, QHostAddress("127.0.0.2"));
    ASSERT_TRUE(SendAndRun(ReaderFrame(2, 130)));
    EXPECT_EQ(Heads(2), QList<QByteArray>{QByteArray::fromHex("0802014F0002")});
    EXPECT_EQ(Journal().size(), 1);
    EXPECT_NE(Keys(), QStringList{FirstKey});
}

// Fifty frames under a wrong key: none is taken as a command, none attaches the application
// database, the stored key is read once, and the log holds two lines for them; the right key
// then runs at once (and does attach it, which shows that the count is real).
TEST_F(GatewayRefusalTest, WrongKeysAreLoggedInAFewLinesAndNeverAttachTheApplicationDatabase) {
    keyRefreshMs_ = 60 * 1000;
    CountApplicationAttachments();
    StartGateway();
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(SendAndRun(ReaderFrame(2, 130, QByteArray::number(1000000000000000LL + i))))
            << i;
    EXPECT_FALSE(SendAndRun(ReaderFrame(2, 130).left(19)));
    EXPECT_EQ(accepted_, 0);
    EXPECT_EQ(ApplicationAttachments(), 0);
    EXPECT_EQ(form_->KeySource()->Reads(), 1);
    EXPECT_TRUE(NothingSent());
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    EXPECT_EQ(RefusedFrameLines(),
              QStringList{RefusedFramesLine + "127.0.0.1 : 1 (clé erronée 1)"});

    ASSERT_TRUE(SendAndRun(ReaderFrame(2, 130)));
    EXPECT_EQ(Journal().size(), 1);
    EXPECT_GT(ApplicationAttachments(), 0);

    form_->FormClose();
    EXPECT_EQ(RefusedFrameLines(),
              (QStringList{RefusedFramesLine + "127.0.0.1 : 1 (clé erronée 1)",
                           RefusedFramesLine +
                               "127.0.0.1 : 50 (clé erronée 49, longueur incorrecte 1)"}));
}

// The supervision port held whole: another account binds neither side beside the gateway (the
// IPv6 any address IPv6-only, the IPv6 loopback, the IPv4 any address); an IPv4 client is read
// and logged as 127.0.0.1, a client of the IPv6 loopback as ::1 and let in as the local host,
// and a client given `localhost` reaches the gateway, whichever address it tries first.
TEST_F(GatewayRefusalTest, TheSupervisionPortIsHeldWholeAndALocalhostClientIsServed) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "playing another account needs root";
    StartGateway();
    const quint16 port = form_->SupervisionServerPort();
    for (const char* side : {"::", "::1", "0.0.0.0", "127.0.0.1"}) {
        SCOPED_TRACE(side);
        PortSquatter squatter(side, port, 2, 60000);
        ASSERT_TRUE(squatter.WaitStarted());
        QTest::qWait(100);
        EXPECT_FALSE(squatter.Bound()) << "another account bound a side of the supervision port";
        squatter.Stop();
    }
    EXPECT_FALSE(SendAndRun(ReaderFrame(2, 130, "1000000000000001")));
    QTcpSocket v6;
    v6.connectToHost(QHostAddress::LocalHostIPv6, port);
    ASSERT_TRUE(v6.waitForConnected(3000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return form_->SupervisionClientCount() == 2; }));
    v6.write(ReaderFrame(2, 130, "1000000000000002"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return busyAtReception_.size() == 2; }, WaitMs));
    v6.abort();
    form_->FormClose();
    EXPECT_EQ(RefusedFrameLines(), (QStringList{RefusedFramesLine + "127.0.0.1 : 1 (clé erronée 1)",
                                                RefusedFramesLine + "::1 : 1 (clé erronée 1)"}))
        << LogTexts().join('\n').toStdString();
    form_.reset();

    // The right key from a client given `localhost`: the command runs.
    accepted_ = ended_ = 0;
    busyAtReception_.clear();
    Create();
    QTcpSocket local;
    local.connectToHost("localhost", form_->SupervisionServerPort());
    ASSERT_TRUE(local.waitForConnected(3000));
    QObject::connect(form_.get(), &TForm_Quorvane::SupervisionCommandAccepted,
                     [this] { ++accepted_; });
    QObject::connect(form_.get(), &TForm_Quorvane::SupervisionCommandEnded, [this] { ++ended_; });
    ASSERT_TRUE(QTest::qWaitFor([this] { return form_->SupervisionClientCount() == 1; }));
    local.write(ReaderFrame(2, 130));
    ASSERT_TRUE(QTest::qWaitFor([this] { return accepted_ == 1 && ended_ == 1; }, WaitMs))
        << LogTexts().join('\n').toStdString();
    EXPECT_EQ(Heads(2), QList<QByteArray>{QByteArray::fromHex("0802014F0002")});
}

TEST_F(GatewayRefusalTest, AFrameDuringACommandIsCountedForItsPeer) {
    StartGateway();
    OnForm([](SupervisionCommandForm&) { return true; },
           [this](SupervisionCommandForm&) {
               client_.Send(ReaderFrame(2, 130));
               // The form closes once the gateway has refused that frame, whenever that is.
               OnForm([this](SupervisionCommandForm&) { return !RefusedFrameLines().isEmpty(); },
                      [](SupervisionCommandForm& form) { form.reject(); });
           });
    ASSERT_TRUE(SendAndRun(ReaderFrame(2, 130, FirstKey, 1)));
    EXPECT_EQ(RefusedFrameLines(),
              QStringList{RefusedFramesLine + "127.0.0.1 : 1 (commande en cours 1)"});
}

// A site whose key is still a default one anyone may know (the published key of every site
// made before keys were drawn, or the column's default in this site's schema): a frame under
// it is taken as no command, nothing is sent or written, and the log says what to do, the
// first at once, then in one line a minute. Once a workstation has drawn the site's key, a
// command under that one runs.
struct DefaultKeyCase {
    const char* name;
    const char* key;
    bool columnDefault; // the key is made the column's default first
};

class GatewayDefaultKeyTest : public GatewayRefusalTest,
                              public ::testing::WithParamInterface<DefaultKeyCase> {};

TEST_P(GatewayDefaultKeyTest, ACommandUnderADefaultKeyIsRefusedAndSaysToOpenTheSite) {
    const DefaultKeyCase& c = GetParam();
    if (c.columnDefault)
        Exec(
            QStringLiteral("ALTER TABLE CONNEXION ALTER CLE_QUORVANE SET DEFAULT '%1'").arg(c.key));
    Exec("UPDATE CONNEXION SET CLE_QUORVANE = ?", {QString::fromLatin1(c.key)});
    StartGateway();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(SendAndRun(ReaderFrame(2, 130, c.key))) << i;
    QTest::qWait(200);
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(Keys(), QStringList{QString::fromLatin1(c.key)});
    EXPECT_TRUE(Journal().isEmpty());
    const QString title = QString::fromUtf8(TForm_Quorvane::DefaultKeyTitle);
    EXPECT_EQ(LogTexts().filter(title),
              QStringList{title + " : 1 (clé par défaut 1) ; adresses 1 : 127.0.0.1"});
    EXPECT_TRUE(title.contains("ouvrir le site depuis un poste de travail"));
    EXPECT_TRUE(RefusedFrameLines().isEmpty());

    // The site opened from a workstation: its own key, drawn.
    Exec("UPDATE CONNEXION SET CLE_QUORVANE = ?", {QString::fromLatin1(FirstKey)});
    QTest::qWait(1100); // the gateway reads a key again at most once a second
    ASSERT_TRUE(SendAndRun(ReaderFrame(2, 130)));
    EXPECT_EQ(Heads(2), QList<QByteArray>{QByteArray::fromHex("0802014F0002")});
    form_->FormClose();
    EXPECT_EQ(LogTexts().filter(title).last(),
              title + " : 2 (clé par défaut 2) ; adresses 1 : 127.0.0.1");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GatewayDefaultKeyTest,
    ::testing::Values(DefaultKeyCase{"Published", "4827316590482731", false},
                      DefaultKeyCase{"ColumnDefault", "3141592653589793", true}),
    [](const ::testing::TestParamInfo<DefaultKeyCase>& info) { return info.param.name; });

} // namespace
} // namespace tess::test
