// The program's run: one instance, its box on a second start, and its end on SIGTERM.
#include "gateway/server/QuorvaneProgram.h"
#include "common/texts/StringResources.h"
#include "tests/gateway/GatewayFixture.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/HandedStart.h"
#include "tests/support/ProgramPort.h"

#include "common/platform/IniFile.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace tess::test {
namespace {

using QuorvaneProgramTest = GatewayFixture;

TEST_F(QuorvaneProgramTest, ASecondStartShowsItsBoxEvenWithBoxesOffAndEndsWithZero) {
    SetSetting("Frontal", "SupervMesg", "0");
    QuorvaneProgram first(messages_, Options());
    ASSERT_TRUE(first.Start());
    EXPECT_FALSE(first.Form()->MessagesEnabled());

    RecordingMessageSink secondMessages;
    QuorvaneProgram second(secondMessages, Options());
    EXPECT_EQ(second.Run(), 0);
    ASSERT_EQ(secondMessages.Messages().size(), 1u);
    EXPECT_EQ(secondMessages.Messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(secondMessages.Texts(), QStringList({StringResources::Text(300)}));
    EXPECT_EQ(second.Form(), nullptr);
    EXPECT_EQ(LogCount(StringResources::Text(301)), 1) << "the second start logs nothing";

    // Once the first instance has ended, a start goes through.
    first.Finish();
    QuorvaneProgram third(messages_, Options());
    EXPECT_TRUE(third.Start());
    EXPECT_TRUE(messages_.Texts().isEmpty());
}

// The program itself, in a data folder and runtime folder of its own, without a desktop (as a
// service manager starts it): its boxes go to standard error. It is ended long before its first
// attempt on the service's port.
class QuorvaneProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(public_.isValid());
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        ASSERT_TRUE(QDir().mkpath(public_.path() + "/runtime"));
        // The account's own 0700 folder, or the program takes another.
        ASSERT_TRUE(QFile::setPermissions(public_.path() + "/runtime",
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Installed as the README has it: with a supervision port (a free one).
        port_ = ProgramPort();
        const quint16 port = port_;
        IniFile ini(DataFolder() + "/Tessaline.ini");
        ini.WriteString("Frontal", "SupervPort", QString::number(port));
        ASSERT_TRUE(ini.Save());
    }

    QString DataFolder() const { return public_.path() + "/Documents/Korval/Tessaline"; }

    // Without a desktop, or with the offscreen one, where its boxes are real (modal) boxes.
    QProcessEnvironment Environment(bool display = false) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PUBLIC", public_.path());
        environment.insert("XDG_RUNTIME_DIR", public_.path() + "/runtime");
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        if (display)
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    void Start(QProcess& program, bool display = false) {
        program.setProcessEnvironment(Environment(display));
        program.start(QUORVANE_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted());
    }

    QStringList LogTexts() const { return LogLineTexts(DataFolder() + "/QuorvaneTessaline.log"); }

    // Runs the program and expects it stopped for want of its supervision port: status 1 and
    // its one line on standard error. The bound only stands for "does not wait".
    void ExpectStoppedWithoutPort(bool display = false) {
        QProcess program;
        Start(program, display);
        ASSERT_TRUE(program.waitForFinished(30000)) << "the gateway ran on without its port";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()).trimmed(),
                  "Passerelle arrêtée : pas de port de supervision");
    }

    QTemporaryDir public_;
    quint16 port_ = 0;
};

TEST_F(QuorvaneProgramRunTest, TheProgramLogsItsStartAndClosesOnSigterm) {
    QProcess program;
    Start(program);
    ASSERT_TRUE(WaitUntil([&] { return LogTexts().size() == 1; }, 8000));
    EXPECT_EQ(LogTexts(), QStringList({StringResources::Text(301)}));

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(8000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(LogTexts(), QStringList({StringResources::Text(301), StringResources::Text(302)}));
}

TEST_F(QuorvaneProgramRunTest, ASecondProgramSaysSoAndEndsWithZero) {
    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitUntil([&] { return LogTexts().size() == 1; }, 8000));

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(8000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()).trimmed(),
              StringResources::Text(300));
    EXPECT_EQ(LogTexts().size(), 1) << "the second program logs nothing";

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(8000));
    EXPECT_EQ(first.exitCode(), 0);
}

// True once the process has a handler of its own for SIGTERM.
bool CatchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// A second program started with a display shows its box and waits there; SIGTERM ends it
// through the program's own handler, with 0, as it ends the first one.
TEST_F(QuorvaneProgramRunTest, ASecondProgramShowingItsBoxEndsOnSigterm) {
    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitUntil([&] { return LogTexts().size() == 1; }, 8000));

    QProcess second;
    Start(second, true);
    ASSERT_TRUE(WaitUntil([&] { return CatchesSigterm(second.processId()); }, 8000));
    // The box is up well within this; a handler that came later than the box would have
    // missed the signal sent now.
    EXPECT_FALSE(second.waitForFinished(1000)) << "the box waits for its button";
    second.terminate();
    ASSERT_TRUE(second.waitForFinished(8000)) << "SIGTERM left the second program running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(LogTexts().size(), 1) << "the second program logs nothing";

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(8000));
    EXPECT_EQ(first.exitCode(), 0);
}

// Under its socket unit: the supervision port handed as systemd hands it (`[::]` dual-stack,
// held by this process too, standing for systemd) is the one the gateway serves, to IPv4 and
// IPv6 clients alike; the gateway binds no socket of its own, and a socket handed for another
// port is never served.
TEST_F(QuorvaneProgramRunTest, TakesTheSupervisionPortItsSocketUnitHandsIt) {
    const quint16 otherPort = ProgramPort();
    const int supervision = ListeningSocket("::", port_);
    const int other = ListeningSocket("::", otherPort);
    ASSERT_GE(supervision, 0);
    ASSERT_GE(other, 0);
    const pid_t gateway = StartHanded(QUORVANE_PROGRAM, Environment(), {}, {supervision, other});
    ASSERT_GT(gateway, 0);
    // A peer the allow list refuses is closed at once and logged: the sign that a port serves.
    const QString refused =
        "Connexions supervision refusées : 1 (adresse non autorisée 1) ; adresses 1 : 127.0.0.2";
    const auto refusalFrom = [](quint16 port, QTcpSocket& client) {
        EXPECT_TRUE(client.bind(QHostAddress("127.0.0.2"), 0));
        client.connectToHost(QHostAddress::LocalHost, port);
        return client.waitForConnected(3000);
    };
    QTcpSocket toOther;
    ASSERT_TRUE(refusalFrom(otherPort, toOther)) << "the kernel queues it on the handed socket";
    QTest::qWait(1000);
    EXPECT_TRUE(LogTexts().filter(refused).isEmpty()) << "the other port is served";
    QTcpSocket toSupervision;
    ASSERT_TRUE(refusalFrom(port_, toSupervision));
    EXPECT_TRUE(WaitUntil([&] { return LogTexts().filter(refused).size() == 1; }, 10000))
        << LogTexts().join('\n').toStdString();
    // Frames from 127.0.0.1 and from ::1 are read (no site: the key cannot be read).
    for (const QHostAddress& from :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        QTcpSocket client;
        client.connectToHost(from, port_);
        ASSERT_TRUE(client.waitForConnected(3000));
        client.write(QByteArray(22, '1'));
        ASSERT_TRUE(client.waitForBytesWritten(3000));
        const QString line =
            "Trames supervision refusées : " +
            (from.protocol() == QAbstractSocket::IPv4Protocol ? QString("127.0.0.1")
                                                              : QString("::1")) +
            " : 1 (";
        EXPECT_TRUE(WaitUntil(
            [&] {
                return !LogTexts()
                            .filter(QRegularExpression("^" + QRegularExpression::escape(line)))
                            .isEmpty();
            },
            10000))
            << line.toStdString() << "\n"
            << LogTexts().join('\n').toStdString();
    }
    std::vector<unsigned long> held = ListeningSocketInodes(gateway);
    std::sort(held.begin(), held.end());
    std::vector<unsigned long> handed{SocketInode(supervision), SocketInode(other)};
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(held, handed) << "the gateway listens on the sockets handed and no other";

    EXPECT_TRUE(StopHanded(gateway));
    EXPECT_TRUE(LogTexts().contains(StringResources::Text(302)))
        << LogTexts().join('\n').toStdString();
    ::close(supervision);
    ::close(other);
}

// Its supervision port held by another account when it starts (`nobody` for real under root,
// else another listener of the test's): the gateway never runs without it. It says so on its
// standard error, logs the port and the reason, and ends with 1.
TEST_F(QuorvaneProgramRunTest, AProgramWithoutItsSupervisionPortEndsWithOne) {
    std::unique_ptr<ForeignListener> nobody;
    QTcpServer own;
    if (ForeignAccount::CanSwitch()) {
        nobody = std::make_unique<ForeignListener>(QByteArray(), 20000, port_);
        ASSERT_EQ(nobody->WaitListening(), port_);
    } else {
        ASSERT_TRUE(own.listen(QHostAddress::LocalHost, port_));
    }
    ExpectStoppedWithoutPort();
    const QStringList log = LogTexts();
    ASSERT_EQ(log.size(), 3) << log.join('|').toStdString();
    EXPECT_TRUE(log[1].startsWith(QString("Erreur ouverture port supervision %1 : ").arg(port_)))
        << log[1].toStdString();
    if (nobody) {
        EXPECT_TRUE(log[1].endsWith(", tenu par nobody (65534)")) << log[1].toStdString();
        EXPECT_EQ(nobody->Accepted(), 0);
    }
}

// Without SupervPort the gateway stops at once, on a desktop as without one: its line goes to
// standard error (a box would wait for a button on a screen nobody may be looking at, the
// gateway seeming to run on) and it ends with 1.
TEST_F(QuorvaneProgramRunTest, WithoutSupervPortItEndsWithOneAndItsLineOnStandardError) {
    IniFile ini(DataFolder() + "/Tessaline.ini");
    ASSERT_TRUE(ini.Load());
    ini.DeleteKey("Frontal", "SupervPort");
    ASSERT_TRUE(ini.Save());
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "with a desktop" : "without a desktop");
        ExpectStoppedWithoutPort(display);
        const QStringList log = LogTexts();
        ASSERT_GE(log.size(), 3);
        EXPECT_TRUE(
            log[log.size() - 2].startsWith("Serveur supervision non ouvert : SupervPort absent"))
            << log.join('|').toStdString();
        EXPECT_EQ(log.last(), "Passerelle arrêtée : pas de port de supervision");
    }
}

} // namespace
} // namespace tess::test
