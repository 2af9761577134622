// The gateway's link to the service's command port: the first attempt one period after start,
// the login, the log lines of its states, and the closing.
#include "common/texts/StringResources.h"
#include "common/texts/TextLanguage.h"
#include "tests/gateway/GatewayFixture.h"

#include <QFile>
#include <QTcpServer>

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

TEST_F(GatewayLinkTest, ASupervisionPortInUseIsLoggedWithThePortAndTheGatewayRunsOn) {
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    const quint16 taken = occupant.serverPort();
    SetSetting("Frontal", "SupervPort", QString::number(taken));

    TForm_Quorvane& form = Create();
    EXPECT_FALSE(form.IsSupervisionServerActive());
    const QStringList log = LogTexts();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].contains(QString::number(taken))) << log[1].toStdString();

    ASSERT_TRUE(WaitUntil([&] { return standIn_.HasGateway(); })) << "the service link goes on";
    form.FormClose();
    EXPECT_EQ(LogCount(T(302)), 0) << "the server was never open";
}

TEST_F(GatewayLinkTest, APortAbove65535IsNotCutTo16Bits) {
    // 65536 cut to 16 bits would be port 0, which listens: the port must be refused instead.
    SetSetting("Frontal", "SupervPort", "65536");
    TForm_Quorvane& form = Create();
    EXPECT_FALSE(form.IsSupervisionServerActive());
    EXPECT_TRUE(LogTexts().last().contains("65536")) << LogTexts().last().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return standIn_.HasGateway(); }));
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
        if (c.text)
            SetSetting("Frontal", "SupervPort", c.text);
        TForm_Quorvane::Options options = Options();
        options.testSeams.anySupervisionPort = false;
        TForm_Quorvane form(options);
        form.FormCreate();
        EXPECT_EQ(form.Settings().supervPort, 0);
        EXPECT_FALSE(form.IsSupervisionServerActive()) << "no port chosen by the system";
        EXPECT_EQ(LogTexts().last(), "Serveur supervision non ouvert : " + c.reason +
                                         " (aucune commande acceptée, aucun événement transmis)");
        // The service link goes on.
        EXPECT_TRUE(WaitUntil([&] { return form.IsServiceConnected(); }));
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
                                    "fuera de límites")};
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
