// The program itself without a desktop (as a service manager starts it), on the real site and
// application databases: a supervision command runs without its form, and one that asks for a
// person's confirmation is not run, since no one could give it.
#include "tests/gateway/GatewayCommandFixture.h"
#include "tests/support/ProgramPort.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

namespace tess::test {
namespace {

class QuorvaneHeadlessCommandTest : public GatewayCommandFixture {
protected:
    void SetUp() override {
        GatewayCommandFixture::SetUp();
        ASSERT_TRUE(public_.isValid());
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        ASSERT_TRUE(QDir().mkpath(public_.path() + "/runtime"));
        // The account's own 0700 folder, or the program takes another.
        ASSERT_TRUE(QFile::setPermissions(public_.path() + "/runtime",
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            program_.waitForFinished(8000);
        }
    }

    QString DataFolder() const { return public_.path() + "/Documents/Korval/Tessaline"; }

    // Starts the program on a port that was free a moment before; another test's connection
    // may take that port before the program listens on it, so a program that does not answer
    // is started again on another port.
    void Start() {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            if (StartOnFreePort())
                return;
            const std::string state = ProgramState();
            program_.terminate();
            program_.waitForFinished(8000);
            ASSERT_LT(attempt, 3) << state;
        }
    }

    bool StartOnFreePort() {
        port_ = ProgramPort();
        SetSetting("Frontal", "SupervPort", QString::number(port_));
        QFile::remove(DataFolder() + "/Tessaline.ini");
        if (!QFile::copy(folder_.path() + "/Tessaline.ini", DataFolder() + "/Tessaline.ini"))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PUBLIC", public_.path());
        environment.insert("XDG_RUNTIME_DIR", public_.path() + "/runtime");
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(QUORVANE_PROGRAM, {});
        return program_.waitForStarted() &&
               WaitUntil(
                   [this] {
                       client_.Disconnect();
                       return client_.Connect(port_, QHostAddress(), 200);
                   },
                   WaitMs);
    }

    std::string ProgramState() {
        return std::string("program ") +
               (program_.state() == QProcess::Running ? "running" : "ended") +
               ", output: " + program_.readAll().toStdString() + ", log: " + GatewayLog();
    }

    std::string GatewayLog() const {
        QFile log(DataFolder() + "/QuorvaneTessaline.log");
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : "(none)";
    }

    QTemporaryDir public_;
    quint16 port_ = 0;
    QProcess program_;
};

TEST_F(QuorvaneHeadlessCommandTest, ACommandRunsWithoutItsFormAndAConfirmationIsNeverGiven) {
    Start();

    client_.Send(ReaderFrame(3, 130, FirstKey, 1));
    QTest::qWait(200);
    // The same command without a confirmation, sent again until the gateway is free to take it
    // (a frame that comes while the first command runs is dropped).
    ASSERT_TRUE(WaitUntil(
        [this] {
            client_.Send(ReaderFrame(2, 130));
            return WaitUntil([this] { return Keys() != QStringList{FirstKey}; }, 1000);
        },
        WaitMs))
        << ProgramState();
    // Only the second command went out.
    EXPECT_EQ(Heads(2), QList<QByteArray>{QByteArray::fromHex("0802014F0002")});
    ASSERT_TRUE(WaitUntil([this] { return Journal().size() == 1; }, WaitMs));
    EXPECT_EQ(Journal()[0].action, 101);
}

} // namespace
} // namespace tess::test
