// The built door started again in place by HUP, as the installer asks it without systemd: two
// HUPs a few to several hundred milliseconds apart, and a HUP while an admitted connection
// waits silent for its first bytes. The door lives on, its port answers throughout, and each of
// its sockets is handed once (the new door's LISTEN_FDS, its listening descriptors).
#include "tests/databasedoor/LoopbackLine.h"
#include "tests/databasedoor/StandInEngines.h"
#include "tests/support/HandedStart.h"
#include "tests/support/ProgramPort.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::ConnectLoopback;
using test::ExchangeLine;
using test::WaitFor;

// Whether this machine has the IPv6 loopback address: the door holds its port's twin there.
bool HasIPv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 at{};
    at.sin6_family = AF_INET6;
    at.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
    ::close(fd);
    return bound;
}

class DoorRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state_.isValid());
        ASSERT_TRUE(QDir().mkpath(state_.filePath("data")));
        ASSERT_EQ(mkdir(state_.filePath("lock").toLocal8Bit().constData(), 0700), 0);
        QFile engine(state_.filePath("engine"));
        ASSERT_TRUE(engine.open(QIODevice::WriteOnly));
        engine.write("#!/bin/sh\nread line; echo \"engine:$line\" >&0\n");
        engine.close();
        chmod(engine.fileName().toLocal8Bit().constData(), 0755);
        port_ = test::ProgramPort();
        door_.setProgram(QStringLiteral(DOOR_PROGRAM));
        door_.setArguments({"--port", QString::number(port_), "--root", state_.filePath("root"),
                            "--lock", state_.filePath("lock"), "--data", state_.filePath("data"),
                            "--engine", engine.fileName(), "--log", state_.filePath("door.log"),
                            "--silent-ms", "60000"});
        door_.start();
        ASSERT_TRUE(door_.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return Count("tenu, moteur") == 1; }, 20000)) << Log();
    }

    void TearDown() override {
        if (door_.state() != QProcess::NotRunning) {
            door_.kill();
            door_.waitForFinished();
        }
        // The engines left by the doors, held connections' included.
        test::EndStandIns(state_.filePath("lock"));
    }

    std::string Log() const {
        QFile log(state_.filePath("door.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }
    int Count(const QString& text) const { return QString::fromStdString(Log()).count(text); }
    // The starts of the door in the log: the first and one per restart done.
    int Starts() const { return Count(QStringLiteral("tenu, moteur")); }
    int Restarts() const { return Count(QStringLiteral("Firebird : redémarrage\n")); }

    int Connect() const { return ConnectLoopback(port_); }

    // An engine answers through the door. A connection the door had taken when it started
    // again ends with the old door (its client tries again, as a real one would); the port
    // itself never refuses one.
    bool Served() {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int fd = Connect();
            if (fd < 0) {
                ADD_FAILURE() << "the port refused a connection: " << std::strerror(errno);
                return false;
            }
            if (ExchangeLine(fd, "hello", 10000) == "engine:hello\n")
                return true;
        }
        return false;
    }

    // Every restart asked has ended in a door that serves.
    void Settled() {
        ASSERT_TRUE(WaitFor([&] { return Restarts() >= 1 && Starts() == Restarts() + 1; }, 30000))
            << Log();
    }

    // Each socket of the port handed once, in every start of the door, and held once now.
    void HandedOnce() {
        const int sides = HasIPv6Loopback() ? 2 : 1;
        const QString log = QString::fromStdString(Log());
        const QRegularExpression handed(QStringLiteral("(\\d+) sockets reçues"));
        int starts = 0;
        for (auto match = handed.globalMatch(log); match.hasNext(); ++starts)
            EXPECT_EQ(match.next().captured(1).toInt(), sides) << Log();
        EXPECT_EQ(starts, Restarts());
        EXPECT_EQ(test::ListeningSocketInodes(static_cast<pid_t>(door_.processId())).size(),
                  static_cast<size_t>(sides));
        EXPECT_EQ(Count(QStringLiteral("redémarrage impossible")), 0) << Log();
    }

    QTemporaryDir state_;
    quint16 port_ = 0;
    QProcess door_;
};

TEST_F(DoorRestartTest, TwoHangUpsAFewToSeveralHundredMillisecondsApartLeaveTheDoorServing) {
    ASSERT_TRUE(Served());
    for (const int gapMs : {5, 20, 50, 150, 600}) {
        SCOPED_TRACE(gapMs);
        const int before = Restarts();
        ::kill(static_cast<pid_t>(door_.processId()), SIGHUP);
        QThread::msleep(static_cast<unsigned long>(gapMs));
        ::kill(static_cast<pid_t>(door_.processId()), SIGHUP);
        // Two restarts, or one when both came before the door read the first.
        ASSERT_TRUE(WaitFor([&] { return Restarts() > before; }, 30000)) << Log();
        EXPECT_TRUE(Served()) << Log();
        Settled();
        ASSERT_EQ(door_.state(), QProcess::Running) << Log();
        EXPECT_LE(Restarts() - before, 2);
        HandedOnce();
    }
    // Still the door started first: a stop ends it as a stop does.
    ::kill(static_cast<pid_t>(door_.processId()), SIGTERM);
    ASSERT_TRUE(door_.waitForFinished(30000));
    EXPECT_EQ(door_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(door_.exitCode(), 0);
    EXPECT_EQ(Count(QStringLiteral("Firebird fermée")), 1) << Log();
}

TEST_F(DoorRestartTest, AHangUpWhileAnAdmittedConnectionWaitsSilentHandsTheListenersOnly) {
    ASSERT_TRUE(Served());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const int silent = Connect();
        ASSERT_GE(silent, 0);
        // Taken and waiting for its first bytes before the hang-up.
        ASSERT_TRUE(Served());
        ::kill(static_cast<pid_t>(door_.processId()), SIGHUP);
        ASSERT_TRUE(WaitFor([&] { return Restarts() == round; }, 30000)) << Log();
        Settled();
        ASSERT_EQ(door_.state(), QProcess::Running) << Log();
        HandedOnce();
        EXPECT_TRUE(Served()) << Log();
        // The silent connection ended with the door that had taken it.
        char byte = 0;
        EXPECT_TRUE(WaitFor([&] {
            const ssize_t got = ::recv(silent, &byte, 1, MSG_DONTWAIT);
            return got == 0 || (got < 0 && errno != EAGAIN);
        }));
        ::close(silent);
    }
}

// The door killed, stopped by TERM (what the service manager's stop sends) or restarted in place
// (HUP, the installer's --restart without systemd) while an engine it started serves a held
// connection, the lock folder lost meanwhile, and made again by the instance's account before
// the door comes back (as the installer did) or not: the door brought back ends that engine,
// which is no child of its own after a kill or a stop, before any engine starts on a new lock
// table, and serves the next connection with no command.
TEST_F(DoorRestartTest, TheEnginesOfTheDoorBeforeAreEndedBeforeALostLockFolderIsMadeAgain) {
    QFile engine(state_.filePath("engine"));
    ASSERT_TRUE(engine.open(QIODevice::WriteOnly | QIODevice::Truncate));
    engine.write("#!/bin/sh\n" + test::DrainEngine(state_.path(), false) + "\n");
    engine.close();
    const QString lock = state_.filePath("lock");
    const struct {
        const char* name;
        int signal;
    } ways[] = {{"killed", SIGKILL}, {"stopped by TERM", SIGTERM}, {"restarted in place", SIGHUP}};
    for (const auto& way : ways) {
        for (const bool madeBefore : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (madeBefore ? ", the folder made before" : ""));
            QFile::remove(state_.filePath("old.pids"));
            const int drains = Count(QStringLiteral("perdu ou changé"));
            const int starts = Starts();
            const int held = test::HoldOne(port_);
            ASSERT_GE(held, 0) << Log();
            ASSERT_TRUE(QDir(lock).removeRecursively());
            if (madeBefore) {
                ASSERT_EQ(mkdir(QFile::encodeName(lock).constData(), 0700), 0);
            }
            ::kill(static_cast<pid_t>(door_.processId()), way.signal);
            if (way.signal != SIGHUP) {
                ASSERT_TRUE(door_.waitForFinished(10000));
                door_.start();
                ASSERT_TRUE(door_.waitForStarted());
            }
            ASSERT_TRUE(WaitFor([&] { return Starts() == starts + 1; }, 20000)) << Log();
            EXPECT_EQ(ExchangeLine(Connect(), "next", 10000), "engine:next:alone\n") << Log();
            EXPECT_TRUE(test::Closed(held));
            ::close(held);
            EXPECT_EQ(Count(QStringLiteral("perdu ou changé")), drains + 1) << Log();
            struct stat seen {};
            ASSERT_EQ(lstat(QFile::encodeName(lock).constData(), &seen), 0);
            EXPECT_TRUE(S_ISDIR(seen.st_mode));
            EXPECT_EQ(seen.st_mode & 07777, 0700u);
            ASSERT_EQ(door_.state(), QProcess::Running) << Log();
        }
    }
}

} // namespace
} // namespace tess
