// The gateway's link to the service's command port: the first attempt one period after start,
// the login, the log lines of its states, and the closing.
#include "common/net/ListenerAccountCheck.h"
#include "common/net/SuiteAccounts.h"
#include "common/texts/StringResources.h"
#include "common/texts/TextLanguage.h"
#include "tests/gateway/GatewayFixture.h"
#include "tests/support/ForeignAccount.h"

#include <QFile>
#include <QTcpServer>

#include <unistd.h>

namespace tess::test {
namespace {

QString T(int number) {
    return StringResources::Text(number);
}

using GatewayLinkTest = GatewayFixture;

TEST_F(GatewayLinkTest, TheFirstAttemptComesOnePeriodAfterStartAndSendsExactlyTheLogin) {
    TForm_Quorvane& form = Create();
    EXPECT_EQ(standIn_.Connections(), 0) << "no attempt at start";
    EXPECT_TRUE(form.IsServiceTimerActive());
    EXPECT_EQ(form.LabelText(), "Attente de connection centralisation");

    ASSERT_TRUE(WaitUntil([&] { return standIn_.HasGateway(); }));
    EXPECT_TRUE(WaitUntil([&] { return form.LabelText() == T(303); }));
    EXPECT_EQ(standIn_.Received(), QByteArray("LOGIN FRONTAL"));
    EXPECT_EQ(standIn_.Connections(), 1);
    EXPECT_FALSE(form.IsServiceTimerActive()) << "no attempt while connected";
    EXPECT_EQ(LogTexts(), QStringList({T(301), T(303)}));
}

TEST_F(GatewayLinkTest, NoAttemptIsMadeBeforeThePeriodHasRun) {
    TForm_Quorvane::Options options = Options();
    options.reconnectIntervalMs = TForm_Quorvane::Options::ReconnectIntervalMs;
    TForm_Quorvane form(options);
    form.FormCreate();
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(standIn_.Connections(), 0);
    EXPECT_TRUE(form.IsServiceTimerActive());
}

// The service stops (connections dropped, port refused) and comes back: one line for the
// disconnection, one for the whole run of refused attempts, then the login again.
TEST_F(GatewayLinkTest, AServiceRestartIsLoggedOnceAndTheGatewayLogsInAgain) {
    TForm_Quorvane& form = CreateLoggedIn();
    standIn_.StopListening();
    standIn_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return LogCount(T(305)) == 1; }));
    // Several more attempts are refused in the meantime.
    WaitUntil([] { return false; }, 6 * ShortPeriodMs);
    EXPECT_EQ(LogCount(T(305)), 1);
    EXPECT_EQ(form.LabelText(), T(305));

    ASSERT_TRUE(standIn_.ListenAgain());
    ASSERT_TRUE(WaitUntil([&] { return standIn_.GatewayLogins() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return LogCount(T(303)) == 2; }));
    EXPECT_EQ(LogTexts(), QStringList({T(301), T(303), T(304), T(305), T(303)}));
    EXPECT_EQ(standIn_.Received(), QByteArray("LOGIN FRONTALLOGIN FRONTAL"));

    // A later run of failures is logged again, once.
    standIn_.StopListening();
    standIn_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return LogCount(T(305)) == 2; }));
    EXPECT_EQ(LogTexts().mid(5), QStringList({T(304), T(305)}));
}

TEST_F(GatewayLinkTest, AServiceThatRestartsAtOnceIsLoggedOutAndIn) {
    CreateLoggedIn();
    standIn_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return standIn_.GatewayLogins() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return LogCount(T(303)) == 2; }));
    EXPECT_EQ(LogTexts(), QStringList({T(301), T(303), T(304), T(303)}));
}

TEST_F(GatewayLinkTest, ADeletedLogComesBackWithTheNextLine) {
    CreateLoggedIn();
    ASSERT_TRUE(QFile::remove(LogPath()));
    standIn_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return LogCount(T(304)) == 1; }));
    EXPECT_EQ(LogTexts().first(), T(304));
}

TEST_F(GatewayLinkTest, TheClosingLogsTheStopOfAnOpenServerAndEndsEveryLink) {
    TForm_Quorvane& form = CreateLoggedIn();
    SupervisionClientSimulator client;
    ASSERT_TRUE(client.Connect(form.SupervisionServerPort()));
    ASSERT_TRUE(WaitUntil([&] { return form.SupervisionClientCount() == 1; }));

    form.FormClose();
    EXPECT_EQ(LogTexts().last(), T(302));
    EXPECT_FALSE(form.IsSupervisionServerActive());
    EXPECT_FALSE(form.IsServiceTimerActive());
    EXPECT_TRUE(client.WaitForClose());
    // Nothing tries the service again after the closing.
    WaitUntil([] { return false; }, 4 * ShortPeriodMs);
    EXPECT_EQ(standIn_.Connections(), 1);
    form.FormClose();
    EXPECT_EQ(LogCount(T(302)), 1) << "the closing runs once";
}

// The real service account and kernel again after the test.
struct ListenerStandInsBack {
    ~ListenerStandInsBack() { ListenerAccountCheck::SetForTests(std::nullopt); }
};

QString ListenerRefusal(quint16 port, const QString& account) {
    return QString("Port %1 tenu par le compte %2, ni root ni le compte du service : connexion "
                   "fermée sans rien envoyer")
        .arg(port)
        .arg(account);
}

// Another account listening on the service's port gets no login: one line names it, the gateway
// tries again every period, and logs in once the port's listener is the service's.
TEST_F(GatewayLinkTest, AnotherAccountsListenerGetsNoLoginAndIsTriedAgain) {
    ListenerStandInsBack back;
    uint owner = ForeignAccount::NobodyUid;
    ListenerAccountCheck::SetForTests(4242, [&](const QTcpSocket&) { return owner; });
    TForm_Quorvane& form = Create();
    ASSERT_TRUE(WaitUntil([&] { return standIn_.Connections() >= 3; }));
    EXPECT_EQ(standIn_.Received(), QByteArray());
    EXPECT_EQ(LogTexts(), QStringList({T(301), ListenerRefusal(standIn_.Port(), "nobody (65534)")}))
        << "one line for the run";
    EXPECT_EQ(form.LabelText(), "Attente de connection centralisation");

    owner = 4242;
    ASSERT_TRUE(WaitUntil([&] { return standIn_.HasGateway(); }));
    EXPECT_EQ(standIn_.Received(), QByteArray("LOGIN FRONTAL"));
    EXPECT_EQ(LogTexts().mid(2), QStringList({T(303)}));
}

// For real: `nobody` listening on the port, sending forged records to whoever connects. The
// gateway reads the kernel's answer, sends nothing, takes none of the records and tries again.
TEST_F(GatewayLinkTest, NobodysListenerIsRefusedOnTheKernelsAnswer) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root to run a listener as nobody";
    ForeignListener nobody(Record(1, 2, 3) + Record(1, 2, 4), 10000);
    const quint16 port = nobody.WaitListening();
    ASSERT_NE(port, 0);
    TForm_Quorvane::Options options = Options();
    options.servicePort = port;
    TForm_Quorvane form(options);
    form.FormCreate();
    ASSERT_TRUE(WaitUntil([&] { return nobody.Accepted() >= 3; }));
    EXPECT_EQ(nobody.Received(), QByteArray()) << "no login";
    EXPECT_TRUE(form.Queue().IsEmpty()) << "no record believed";
    EXPECT_EQ(LogTexts(), QStringList({T(301), ListenerRefusal(port, "nobody (65534)")}));
    form.FormClose();
}

const QString StopLine = "Passerelle arrêtée : pas de port de supervision";

// Without its supervision port the gateway does not run: the log says why, then that it stops,
// and neither link is ever tried.
TEST_F(GatewayLinkTest, ASupervisionPortInUseStopsTheGatewayWithThePortInTheLog) {
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    const quint16 taken = occupant.serverPort();
    SetSetting("Frontal", "SupervPort", QString::number(taken));

    TForm_Quorvane form(Options());
    EXPECT_FALSE(form.FormCreate());
    EXPECT_FALSE(form.IsSupervisionServerActive());
    const QStringList log = LogTexts();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[1].startsWith(QString("Erreur ouverture port supervision %1 : ").arg(taken)))
        << log[1].toStdString();
    // The holder, as the kernel's socket table names it: the test's own listener.
    EXPECT_TRUE(log[1].endsWith(", tenu par " + SuiteAccounts::NameAndNumber(geteuid())))
        << log[1].toStdString();
    EXPECT_EQ(log[2], StopLine);
    EXPECT_EQ(form.StartRefusal(), StopLine);
    EXPECT_FALSE(form.IsServiceTimerActive());
    WaitUntil([] { return false; }, 4 * ShortPeriodMs);
    EXPECT_EQ(standIn_.Connections(), 0) << "no service link";
    form.FormClose();
    EXPECT_EQ(LogCount(T(302)), 0) << "the server was never open";
}

TEST_F(GatewayLinkTest, APortAbove65535IsNotCutTo16Bits) {
    // 65536 cut to 16 bits would be port 0, which listens: the port must be refused instead.
    SetSetting("Frontal", "SupervPort", "65536");
    TForm_Quorvane form(Options());
    EXPECT_FALSE(form.FormCreate());
    EXPECT_FALSE(form.IsSupervisionServerActive());
    EXPECT_TRUE(LogTexts().value(1).contains("65536")) << LogTexts().value(1).toStdString();
    EXPECT_EQ(LogTexts().last(), StopLine);
}

TEST_F(GatewayLinkTest, WithoutASupervisionPortNoServerIsOpenedAndTheLogSaysWhy) {
    struct Case {
        const char* text; // nullptr: SupervPort missing
        QString reason;
    };
    const Case cases[] = {
        {nullptr, "SupervPort absent"},
        {"0", "SupervPort à 0"},
        {"abc", "SupervPort n'est pas un numéro de port : abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "missing");
        QFile::remove(LogPath());
        if (c.text)
            SetSetting("Frontal", "SupervPort", c.text);
        TForm_Quorvane::Options options = Options();
        options.testSeams.anySupervisionPort = false;
        TForm_Quorvane form(options);
        EXPECT_FALSE(form.FormCreate());
        EXPECT_EQ(form.Settings().supervPort, 0);
        EXPECT_FALSE(form.IsSupervisionServerActive()) << "no port chosen by the system";
        EXPECT_EQ(LogTexts(),
                  QStringList({T(301),
                               "Serveur supervision non ouvert : " + c.reason +
                                   " (aucune commande acceptée, aucun événement transmis)",
                               StopLine}));
        EXPECT_FALSE(form.IsServiceTimerActive());
        form.FormClose();
    }
}

TEST_F(GatewayLinkTest, ASpanishGatewayWritesItsWholeLogInSpanish) {
    // The numbered texts and the words written in place alike: no French line among Spanish
    // ones.
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetOffset(0); }
    } backToFrench;
    TextLanguage::SetCode(QStringLiteral("ESP"));
    for (const char* port : {"0", "65536"}) {
        SCOPED_TRACE(port);
        QFile::remove(LogPath());
        SetSetting("Frontal", "SupervPort", port);
        TForm_Quorvane::Options options = Options();
        options.testSeams.anySupervisionPort = false;
        TForm_Quorvane form(options);
        form.FormCreate();
        const QStringList expected{
            QString::fromUtf8("Servicio frontal iniciado"),
            QString::fromLatin1(port) == QLatin1String("0")
                ? QString::fromUtf8("Servidor de supervisión no abierto: SupervPort a 0 (ninguna "
                                    "orden aceptada, ningún evento transmitido)")
                : QString::fromUtf8("Error de apertura del puerto de supervisión 65536: puerto "
                                    "fuera de límites"),
            QString::fromUtf8("Pasarela detenida: sin puerto de supervisión")};
        EXPECT_EQ(LogTexts(), expected);
        form.FormClose();
    }
}

TEST_F(GatewayLinkTest, AnUnreadableSettingsFileIsLoggedAndTheDefaultsHold) {
    ASSERT_TRUE(QDir(folder_.path()).mkdir("Tessaline.ini"));
    TForm_Quorvane& form = Create();
    const QStringList log = LogTexts();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith(T(306))) << log[1].toStdString();
    EXPECT_TRUE(log[1].endsWith('\n'));
    EXPECT_TRUE(form.MessagesEnabled());
    EXPECT_TRUE(form.IsSupervisionServerActive());
}

TEST_F(GatewayLinkTest, BoxesAfterStartUpFollowSupervMesg) {
    Create().ShowMessage("un");
    SetSetting("Frontal", "SupervMesg", "0");
    TForm_Quorvane quiet(Options());
    quiet.FormCreate();
    EXPECT_FALSE(quiet.MessagesEnabled());
    quiet.ShowMessage("deux");
    EXPECT_EQ(messages_.Texts(), QStringList({"un"}));
}

} // namespace
} // namespace tess::test
