// The door on a loopback port of its own, engines played by small shell programs that answer
// on their standard input: an account refused before any engine, the client's first bytes
// reaching the engine whole, a silent connection closed, a flood of refused connections beside
// an admitted one, the lock folder made again before an engine, an engine's abort in the log,
// and, run as root, `nobody` refused by the kernel's own answer.
#include "install/database-door/DatabaseDoor.h"
#include "common/net/RefusalCountLog.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::WaitFor;

class DatabaseDoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state_.isValid());
        ASSERT_TRUE(QDir().mkpath(state_.filePath("data")));
        ASSERT_EQ(mkdir(state_.filePath("lock").toLocal8Bit().constData(), 0700), 0);
        // The stand-in engine: reads the client's first line from its standard input (the
        // connection) and answers on it, with what the door gave it in its environment.
        Engine("read line; echo \"engine:$line:$FIREBIRD_LOCK\" >&0; sleep 0.2");
    }

    void Engine(const QByteArray& body) {
        QFile engine(state_.filePath("engine"));
        ASSERT_TRUE(engine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        engine.write("#!/bin/sh\n" + body + "\n");
        engine.close();
        chmod(engine.fileName().toLocal8Bit().constData(), 0755);
    }

    // The peer's account is `peer_` unless `kernel` (the kernel's answer then).
    DatabaseDoor& Open(int silentMs = 5000, bool kernel = false) {
        DoorSettings settings;
        settings.port = 0;
        settings.instanceRoot = state_.filePath("root");
        settings.lockFolder = state_.filePath("lock");
        settings.dataFolder = state_.filePath("data");
        settings.engine = state_.filePath("engine");
        settings.silentMs = silentMs;
        door_ = std::make_unique<DatabaseDoor>(settings,
                                               [this](const QString& line) { lines_ << line; });
        door_->SetRules([](uint uid) { return uid == 0 || uid == geteuid(); },
                        [](uint uid) { return uid == 1001; });
        if (!kernel)
            door_->SetPeerLookup([this](int) { return peer_; });
        QString error;
        EXPECT_TRUE(door_->Start(error)) << error.toStdString();
        return *door_;
    }

    quint16 Port() const { return door_->Server().serverPort(); }

    // A plain socket connected to the door (the connection is made by the system, before the
    // door takes it): no socket object of this process's event loop beside the door's.
    int Connect() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(Port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Connects, sends `line` (nothing when empty) and reads, the door serving meanwhile, until
    // the door or the engine closes, a line came back or `ms` pass.
    QByteArray Exchange(const QByteArray& line, int ms = 5000) {
        const int fd = Connect();
        if (fd < 0)
            return "not connected";
        if (!line.isEmpty())
            (void)!::send(fd, (line + "\n").constData(), line.size() + 1, MSG_NOSIGNAL);
        QByteArray answer;
        WaitFor(
            [&] {
                char buffer[256];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    answer.append(buffer, got);
                return got == 0 || (got < 0 && errno != EAGAIN) || answer.endsWith('\n');
            },
            ms);
        ::close(fd);
        return answer;
    }

    QString Log() const { return lines_.join('\n'); }

    QTemporaryDir state_;
    // Before the door, which writes its last lines when it goes.
    QStringList lines_;
    std::optional<uint> peer_ = 1001;
    std::unique_ptr<DatabaseDoor> door_;
};

TEST_F(DatabaseDoorTest, AnAdmittedClientsFirstBytesReachItsEngineWhole) {
    Open();
    const QByteArray answer = Exchange("hello");
    EXPECT_EQ(answer, "engine:hello:" + state_.filePath("lock").toUtf8() + "\n");
    EXPECT_EQ(door_->EnginesStarted(), 1);
    // The engine's end frees its place.
    EXPECT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 0; }));
}

TEST_F(DatabaseDoorTest, ARefusedAccountIsClosedAtOnceNoEngineStartedOneLine) {
    Open();
    peer_ = 65534;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Exchange("hello", 2000), "") << i;
    EXPECT_EQ(door_->EnginesStarted(), 0);
    EXPECT_EQ(door_->WaitingCount(), 0);
    EXPECT_EQ(lines_.filter("Connexions refusées").size(), 1) << Log().toStdString();
    // An account the kernel could not name is refused the same way.
    peer_ = std::nullopt;
    EXPECT_EQ(Exchange("hello", 2000), "");
    EXPECT_EQ(door_->EnginesStarted(), 0);
}

TEST_F(DatabaseDoorTest, AConnectionThatSaysNothingIsClosedWithinItsBound) {
    Open(300);
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(Exchange(QByteArray(), 5000), "");
    EXPECT_LT(waited.elapsed(), 3000);
    EXPECT_EQ(door_->SilentClosed(), 1);
    EXPECT_EQ(door_->EnginesStarted(), 0);
    // Its place is free again: the account's next connection is served.
    EXPECT_TRUE(Exchange("again").startsWith("engine:again"));
}

TEST_F(DatabaseDoorTest, IdleConnectionsOfARefusedAccountLeaveAnAdmittedClientServed) {
    Open();
    peer_ = 65534;
    // Connected and left silent.
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(Connect());
        ASSERT_GE(idle.back(), 0);
    }
    WaitFor([&] { return door_->Refusals().PortRefusals() >= 300; }, 10000);
    EXPECT_EQ(door_->Refusals().PortRefusals(), 300);
    EXPECT_EQ(door_->WaitingCount(), 0);
    peer_ = 1001;
    EXPECT_TRUE(Exchange("through").startsWith("engine:through")) << Log().toStdString();
    EXPECT_EQ(door_->EnginesStarted(), 1);
    for (int fd : idle)
        ::close(fd);
}

TEST_F(DatabaseDoorTest, TheLockFolderIsMadeAgainBeforeTheNextEngine) {
    Open();
    const QString lock = state_.filePath("lock");
    ASSERT_TRUE(QFileInfo(lock).isDir());
    QDir(lock).removeRecursively();
    EXPECT_TRUE(Exchange("one").startsWith("engine:one"));
    EXPECT_TRUE(QFileInfo(lock).isDir());
    chmod(lock.toLocal8Bit().constData(), 0);
    EXPECT_TRUE(Exchange("two").startsWith("engine:two"));
    EXPECT_EQ(QFileInfo(lock).permissions() & QFileDevice::ReadOwner, QFileDevice::ReadOwner);
    EXPECT_EQ(lines_.filter("dossier des verrous").size(), 2) << Log().toStdString();
}

TEST_F(DatabaseDoorTest, AnEnginesAbortIsWrittenToTheInstancesLog) {
    QFile output(state_.filePath("instance.log"));
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    Engine("ulimit -c 0; echo 'terminate called after throwing' >&2; kill -ABRT $$");
    Open();
    door_->SetEngineOutput(output.handle());
    Exchange("boom", 2000);
    ASSERT_TRUE(WaitFor([&] { return lines_.filter("signal 6").size() == 1; }))
        << Log().toStdString();
    output.close();
    QFile written(state_.filePath("instance.log"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("terminate called after throwing"));
    EXPECT_EQ(door_->EnginesRunning(), 0);
}

TEST_F(DatabaseDoorTest, NobodyIsRefusedOnTheKernelsAnswer) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "only root can connect as nobody";
    Open(5000, true);
    test::ForeignClient nobody(Port(), "hello\n", 64, 3000);
    ASSERT_TRUE(nobody.Wait());
    EXPECT_TRUE(nobody.Connected());
    EXPECT_EQ(nobody.Answer(), "");
    EXPECT_EQ(door_->EnginesStarted(), 0);
    EXPECT_TRUE(Log().contains("nobody (65534)")) << Log().toStdString();
    // Root, this test's account, goes through.
    EXPECT_TRUE(Exchange("root").startsWith("engine:root"));
}

} // namespace
} // namespace tess
