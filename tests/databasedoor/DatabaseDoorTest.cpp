// The door on a loopback port of its own, engines played by small shell programs that answer
// on their standard input: an account refused before any engine, the client's first bytes
// reaching the engine whole, a silent connection closed, a flood of refused connections beside
// an admitted one, the lock folder made again before an engine, and made again only once no
// engine of the old one lives, the databases' modes set on a thread of their own while the
// door serves, an engine's abort in the log, and, run as root, `nobody` refused by the
// kernel's own answer.
#include "install/database-door/DatabaseDoor.h"
#include "common/net/RefusalCountLog.h"
#include "install/database-door/DatabaseModes.h"
#include "install/database-door/EngineLauncher.h"
#include "install/database-door/InstanceEngines.h"
#include "install/database-door/LockAreas.h"
#include "tests/databasedoor/LoopbackLine.h"
#include "tests/databasedoor/StandInEngines.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

using test::Closed;
using test::ConnectLoopback;
using test::DrainEngine;
using test::EndStandIns;
using test::ExchangeLine;
using test::HoldOne;
using test::Lives;
using test::StandInEngine;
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

    // The stand-in engines still running (a held connection's, those of an earlier door) end
    // with the test and are reaped: none is left to the next test's door.
    void TearDown() override {
        door_.reset();
        EndStandIns(state_.filePath("lock"));
    }

    void Engine(const QByteArray& body) {
        QFile engine(state_.filePath("engine"));
        ASSERT_TRUE(engine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        engine.write("#!/bin/sh\n" + body + "\n");
        engine.close();
        chmod(engine.fileName().toLocal8Bit().constData(), 0755);
    }

    // The peer's account is `peer_` unless `kernel` (the kernel's answer then).
    DatabaseDoor& Open(int silentMs = 5000, bool kernel = false,
                       const std::function<void(DatabaseDoor&)>& before = {}) {
        DoorSettings settings;
        settings.port = 0;
        settings.instanceRoot = state_.filePath("root");
        settings.lockFolder = state_.filePath("lock");
        settings.dataFolder = state_.filePath("data");
        settings.engine = state_.filePath("engine");
        settings.silentMs = silentMs;
        door_ = std::make_unique<DatabaseDoor>(settings,
                                               [this](const QString& line) { lines_ << line; });
        door_->SetRule([](uint uid) {
            if (uid == 0 || uid == geteuid())
                return DoorAdmission::Account::Suite;
            return uid == 1001 ? DoorAdmission::Account::Member : DoorAdmission::Account::Stranger;
        });
        if (!kernel)
            door_->SetPeerLookup([this](int) { return peer_; });
        if (before)
            before(*door_);
        QString error;
        EXPECT_TRUE(door_->Start(error)) << error.toStdString();
        return *door_;
    }

    quint16 Port() const { return door_->Server().serverPort(); }

    // A plain socket connected to the door (the connection is made by the system, before the
    // door takes it): no socket object of this process's event loop beside the door's.
    int Connect() const { return ConnectLoopback(Port()); }

    // Connects, sends `line` (nothing when empty) and reads, the door serving meanwhile, until
    // the door or the engine closes, a line came back or `ms` pass.
    QByteArray Exchange(const QByteArray& line, int ms = 5000) {
        const int fd = Connect();
        if (fd < 0)
            return "not connected";
        return ExchangeLine(fd, line, ms);
    }

    QString Log() const { return lines_.join('\n'); }

    QTemporaryDir state_;
    // Before the door, which writes its last lines when it goes.
    QStringList lines_;
    // Root's by default: a member's connection goes on only with a database's attach, which the
    // stand-in engines' plain lines are not.
    std::optional<uint> peer_ = 0;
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

// The first 32 bytes of two Firebird 3 clients' first packets (op_connect): a service attach
// (fbsvcmgr, no name) and a database attach (isql-fb, naming a database's path).
const QByteArray ServiceAttach =
    QByteArray::fromHex("0000000100000013000000030000002400000000000000060000014009074d45");
const QByteArray DatabaseAttach =
    QByteArray::fromHex("00000001000000130000000300000024000000192f746d702f7a316578702f64");

// A member's first packet that is no database's attach (a service attach, an op_dummy before
// one, garbage) is reset, no engine started, counted in the port's line; root's goes through,
// and so does a member's database attach, each whole, also when its first packet comes in two
// parts.
TEST_F(DatabaseDoorTest, AMembersFirstPacketOtherThanADatabasesAttachIsResetBeforeAnyEngine) {
    // The stand-in engine answers with the first 32 bytes it read, in hexadecimal.
    Engine("printf 'engine:%s\\n' \"$(head -c 32 <&0 | od -An -tx1 | tr -d ' \\n')\" >&0");
    Open();
    const QByteArray dummy = QByteArray::fromHex("00000047");
    const struct {
        uint peer;
        QByteArray packet;
        int split;
        bool served;
    } cases[] = {
        {1001, ServiceAttach, 0, false},
        {1001, ServiceAttach, 10, false},
        {1001, ServiceAttach, 22, false},
        {1001, dummy + ServiceAttach, 0, false},
        {1001, dummy + DatabaseAttach, 0, false},
        {1001, QByteArray::fromHex("ffffffff0000001300000003000000240000001900000000"), 0, false},
        {1001, QByteArray("hello\n"), 0, false},
        {1001, DatabaseAttach, 0, true},
        {1001, DatabaseAttach, 3, true},
        {0, ServiceAttach, 0, true},
        {0, dummy + ServiceAttach, 0, true},
    };
    int served = 0, refused = 0;
    for (const auto& item : cases) {
        peer_ = item.peer;
        const int fd = Connect();
        ASSERT_GE(fd, 0);
        const QByteArray first = item.split ? item.packet.left(item.split) : item.packet;
        ASSERT_EQ(::send(fd, first.constData(), first.size(), MSG_NOSIGNAL), first.size());
        if (item.split) {
            // The door waits for the rest meanwhile.
            WaitFor([] { return false; }, 100);
            const QByteArray rest = item.packet.mid(item.split);
            (void)!::send(fd, rest.constData(), rest.size(), MSG_NOSIGNAL);
        }
        const QByteArray answer = ExchangeLine(fd, QByteArray(), 5000);
        served += item.served;
        refused += !item.served;
        EXPECT_EQ(answer,
                  item.served ? "engine:" + item.packet.left(32).toHex() + "\n" : QByteArray())
            << item.peer << " " << item.packet.toHex().constData() << " split at " << item.split;
        EXPECT_EQ(door_->EnginesStarted(), served) << item.peer << " split at " << item.split;
        EXPECT_EQ(door_->Refusals().PortRefusals(), refused);
    }
    EXPECT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 0; }));
    EXPECT_EQ(lines_.filter("gestionnaire de services").size(), 1) << Log().toStdString();
    EXPECT_EQ(door_->WaitingCount(), 0);
    EXPECT_EQ(door_->Admission().Count(1001), 0);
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
    peer_ = 0;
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

uint Mode(const QString& path) {
    struct stat seen {};
    return lstat(path.toLocal8Bit().constData(), &seen) == 0 ? seen.st_mode & 07777 : 07777;
}

ino_t Inode(const QString& path) {
    struct stat seen {};
    return lstat(path.toLocal8Bit().constData(), &seen) == 0 ? seen.st_ino : 0;
}

// While an engine runs on the lock folder, the folder removed, renamed, or replaced by a link to
// itself (renamed, a link in its place): no engine starts until every engine of the old folder
// has ended (an engine that stays deaf to TERM is killed, a child of an earlier door in this
// process is ended too); the connections that come meanwhile wait and are served once the
// folder is made again, their engines alone; the whole costs one line and its closing line.
TEST_F(DatabaseDoorTest, ALostLockFolderIsMadeAgainOnlyOnceNoEngineOfTheOldOneLives) {
    const QString lock = state_.filePath("lock");
    const QString aside = state_.filePath("lock.aside");
    const QString pids = state_.filePath("old.pids");
    const struct {
        const char* name;
        std::function<void()> damage;
        bool deafToTerm = false;
        bool earlierDoorsChild = false;
    } cases[] = {
        {"removed", [&] { QDir(lock).removeRecursively(); }},
        {"renamed", [&] { QDir().rename(lock, aside); }, true},
        {"a link to itself",
         [&] {
             QDir().rename(lock, aside);
             QFile::link(aside, lock);
         },
         false, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        QDir(aside).removeRecursively();
        QFile::remove(aside);
        QFile::remove(pids);
        lines_.clear();
        Engine(DrainEngine(state_.path(), item.deafToTerm));
        Open();
        const pid_t earlier =
            item.earlierDoorsChild ? StandInEngine(lock, pids, false, item.deafToTerm) : -1;
        const int held = HoldOne(Port());
        ASSERT_GE(held, 0);
        ASSERT_EQ(door_->EnginesRunning(), 1);
        const ino_t before = Inode(lock);
        item.damage();

        // The connections that find the folder changed wait for the drain, then are served by
        // engines that start alone.
        std::vector<int> next;
        for (int i = 0; i < 3; ++i)
            next.push_back(Connect());
        for (int fd : next)
            (void)!::send(fd, "next\n", 5, MSG_NOSIGNAL);
        for (int fd : next)
            EXPECT_EQ(ExchangeLine(fd, QByteArray(), 10000), "engine:next:alone\n")
                << Log().toStdString();
        EXPECT_FALSE(door_->Draining());
        // The held connection ended with its engine; the earlier door's child too.
        EXPECT_TRUE(Closed(held));
        ::close(held);
        if (earlier > 0) {
            EXPECT_FALSE(Lives(earlier, lock)) << "the earlier door's child still runs";
        }
        // Made again, a folder of its own, and served again.
        EXPECT_EQ(Mode(lock), 0700u);
        EXPECT_TRUE(QFileInfo(lock).isDir() && !QFileInfo(lock).isSymLink());
        EXPECT_NE(Inode(lock), before);
        EXPECT_EQ(Exchange("again"), "engine:again:alone\n") << Log().toStdString();
        EXPECT_EQ(door_->EnginesStarted(), 5);
        EXPECT_EQ(lines_.filter("perdu ou changé").size(), 1) << Log().toStdString();
        EXPECT_EQ(lines_.filter("refait, les moteurs d'avant tous arrêtés").size(), 1)
            << Log().toStdString();
        EXPECT_EQ(door_->Drain().Drains(), 1);
        ASSERT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 0; }));
        door_.reset();
    }
}

// A door brought back after the one before it was killed or stopped by TERM: the engines that
// door started go on serving, children of no process of the door's. The lock folder kept, the
// new door takes it at once beside them. Lost or changed in any way (removed, renamed, a link,
// another account's folder, a folder of the account's own made in its place by the installer or
// by an engine, 0770), no engine starts on it while one of them lives: they are ended (one deaf
// to TERM killed) and the folder made again, the next connection waiting meanwhile.
TEST_F(DatabaseDoorTest, TheEnginesOfADoorThatEndedAreEndedBeforeTheFolderIsMadeAgain) {
    const QString lock = state_.filePath("lock");
    const QString aside = state_.filePath("lock.aside");
    const QString pids = state_.filePath("old.pids");
    const QByteArray name = QFile::encodeName(lock);
    const auto renamed = [&] { return QDir().rename(lock, aside); };
    const struct {
        const char* name;
        std::function<bool()> damage;
        bool drains = true;
        bool deafToTerm = false;
        bool rootOnly = false;
    } cases[] = {
        {"kept", [] { return true; }, false},
        {"removed", [&] { return QDir(lock).removeRecursively(); }},
        {"renamed", renamed, true, true},
        {"a link", [&] { return renamed() && QFile::link(aside, lock); }},
        {"made again by the account, 0700",
         [&] { return renamed() && mkdir(name.constData(), 0700) == 0; }},
        {"made again by an engine, 0770",
         [&] {
             return renamed() && mkdir(name.constData(), 0700) == 0 &&
                    chmod(name.constData(), 0770) == 0;
         },
         true, true},
        {"another account's folder",
         [&] {
             return renamed() && mkdir(name.constData(), 0700) == 0 &&
                    chown(name.constData(), 65534, 65534) == 0;
         },
         true, false, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.rootOnly && geteuid() != 0)
            continue;
        QDir(aside).removeRecursively();
        QFile::remove(aside);
        QFile::remove(pids);
        if (!QFileInfo(lock).isDir()) {
            ASSERT_EQ(mkdir(name.constData(), 0700), 0);
        }
        lines_.clear();
        Engine(DrainEngine(state_.path(), false));
        const pid_t stranger = StandInEngine(lock, pids, true, item.deafToTerm);
        ASSERT_GT(stranger, 0);
        const pid_t second = StandInEngine(lock, pids, true, false);
        const ino_t before = Inode(lock);
        // The old folder referenced meanwhile: its inode number goes to no new folder.
        const int old = open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_TRUE(item.damage());

        Open();
        if (item.drains) {
            EXPECT_EQ(Exchange("next", 10000), "engine:next:alone\n") << Log().toStdString();
            EXPECT_FALSE(Lives(stranger, lock));
            EXPECT_FALSE(Lives(second, lock));
            EXPECT_NE(Inode(lock), before);
            EXPECT_EQ(lines_.filter("perdu ou changé").size(), 1) << Log().toStdString();
        } else {
            EXPECT_EQ(Exchange("next"), "engine:next:beside\n") << Log().toStdString();
            EXPECT_TRUE(Lives(stranger, lock));
            EXPECT_EQ(Inode(lock), before);
            EXPECT_EQ(lines_.filter("perdu ou changé").size(), 0) << Log().toStdString();
        }
        EXPECT_EQ(Mode(lock), 0700u);
        EXPECT_TRUE(QFileInfo(lock).isDir() && !QFileInfo(lock).isSymLink());
        EXPECT_EQ(QFileInfo(lock).ownerId(), geteuid());
        EXPECT_EQ(door_->EnginesStarted(), 1);
        ::close(old);
        ASSERT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 0; }));
        door_.reset();
        ASSERT_TRUE(EndStandIns(lock));
    }
}

// An engine that ends on a fault, an abort or a kill costs its own connection alone: the other
// engines of the instance, the door's and another door's, go on, and the end is one line naming
// the connection's account. A bus error (a lock table that can no longer be written, as on a
// full disk) ends the others before the next one starts, and the door serves again on its own.
// One ended by TERM leaves the others as they are.
TEST_F(DatabaseDoorTest, AnEngineEndedMidWorkCostsItsConnectionAloneABusErrorDrains) {
    const QString lock = state_.filePath("lock");
    const QString pids = state_.filePath("old.pids");
    const struct {
        const char* signal;
        bool drains;
        const char* line;
    } cases[] = {{"KILL", false, "sa connexion seule perdue"},
                 {"SEGV", false, "sa connexion seule perdue"},
                 {"ABRT", false, "sa connexion seule perdue"},
                 {"BUS", true, "en plein travail"},
                 {"TERM", false, "arrêté par le signal 15"}};
    Engine(DrainEngine(state_.path(), false));
    for (const auto& item : cases) {
        SCOPED_TRACE(item.signal);
        QFile::remove(pids);
        lines_.clear();
        Open();
        const pid_t stranger = StandInEngine(lock, pids, true, false);
        ASSERT_GT(stranger, 0);
        const int held = HoldOne(Port());
        ASSERT_GE(held, 0);
        EXPECT_EQ(Exchange(QByteArray("die:") + item.signal, 3000), "");
        // The end seen (the door reaps its engines a few times a second), the drain over.
        ASSERT_TRUE(WaitFor([&] {
            return item.drains ? door_->Drain().Drains() == 1 && !door_->Draining()
                               : door_->EnginesRunning() == 1;
        })) << Log().toStdString();
        EXPECT_EQ(Exchange("next", 10000),
                  QByteArray("engine:next:") + (item.drains ? "alone\n" : "beside\n"))
            << Log().toStdString();
        EXPECT_EQ(Lives(stranger, lock), !item.drains);
        // A drain ends the held engine before the next one starts: open now, open for good.
        char rest = 0;
        const bool open = ::recv(held, &rest, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN;
        EXPECT_EQ(open, !item.drains);
        EXPECT_EQ(lines_.filter(QString::fromUtf8(item.line)).size(), 1) << Log().toStdString();
        EXPECT_EQ(lines_
                      .filter(QRegularExpression("\\(connexion de root \\(0\\)\\) arrêté par le "
                                                 "signal (?!15)"))
                      .size(),
                  QByteArray(item.signal) == "TERM" ? 0 : 1)
            << Log().toStdString();
        EXPECT_EQ(door_->Drain().Drains(), item.drains ? 1 : 0);
        ::close(held);
        door_.reset();
        ASSERT_TRUE(EndStandIns(lock));
    }
}

// Engines of the suite's own accounts, which run no member's statement, ending on aborts one
// after the other: a shared area written over; the instance is drained once and its folder made
// anew, not once per engine. A member whose engines keep ending is held back a while, its next
// connection reset before any engine, the other engines going on.
TEST_F(DatabaseDoorTest, RepeatedAbortsDrainOnceAMemberWhoseEnginesKeepEndingIsHeldBack) {
    const QString lock = state_.filePath("lock");
    const QString pids = state_.filePath("old.pids");
    // "die:<signal>" at the end of what the client sent ends the engine on that signal.
    Engine("ulimit -c 0; line=$(head -n 1 | tr -d '\\000'); case \"$line\" in held) echo $$ >>" +
           QFile::encodeName(pids) +
           "; echo engine:held >&0; exec sleep 60 >/dev/null 2>&1 ;; *die:*) kill "
           "-\"${line##*die:}\" $$ ;; esac; echo engine:served >&0; sleep 0.1");
    Open();
    const ino_t before = Inode(lock);
    const int held = HoldOne(Port());
    ASSERT_GE(held, 0);
    // A member's faults: its connection alone each time, then it is held back.
    peer_ = 1001;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Exchange(DatabaseAttach + "die:SEGV", 3000), "") << i;
    ASSERT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 1; })) << Log().toStdString();
    EXPECT_EQ(Exchange(DatabaseAttach + "again", 3000), "");
    EXPECT_EQ(door_->EnginesStarted(), 3);
    EXPECT_EQ(lines_.filter("sa connexion seule perdue, compte retenu 1 s").size(), 1)
        << Log().toStdString();
    door_->Refusals().Flush();
    EXPECT_EQ(lines_.filter("Connexions refusées").filter("compte retenu").size(), 1)
        << Log().toStdString();
    EXPECT_EQ(door_->Drain().Drains(), 0);
    // Root's engines aborting one after the other: one drain, the held engine ended with it.
    peer_ = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Exchange("die:ABRT", 3000), "") << i;
        ASSERT_TRUE(WaitFor([&] { return !door_->Draining(); })) << Log().toStdString();
    }
    EXPECT_EQ(door_->Drain().Drains(), 1) << Log().toStdString();
    EXPECT_TRUE(Closed(held));
    ::close(held);
    EXPECT_NE(Inode(lock), before);
    EXPECT_EQ(lines_.filter("à la suite").size(), 1) << Log().toStdString();
    EXPECT_EQ(Exchange("next", 10000), "engine:served\n") << Log().toStdString();
}

// An engine that ended mid-work alone: the lock of an area it held may outlive it a moment (the
// system lets the file go after the engine was reaped), and an engine started meanwhile would
// take the area as it is. Here the area is locked by a process that is no engine (no child of the
// door's, no environment, another working folder from its very start, so that no drain ends it)
// for a while from before the engine's end: the next engine starts only once it is let go, within
// the bound on the same folder, past it on a folder made anew (the old one moved aside), and never
// while the area is locked. The bound is set far from the holder's time either way, so that a busy
// machine changes neither.
TEST_F(DatabaseDoorTest, AnAreaAnEngineLeftLockedIsLetGoBeforeTheNextEngine) {
    const QString lock = state_.filePath("lock");
    const struct {
        const char* holdSeconds;
        int boundMs;
        bool renewed;
    } cases[] = {{"1", 30000, false}, {"4", 200, true}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.holdSeconds);
        lines_.clear();
        // "die": a bus error; any other line: whether the area can be had alone, and the
        // folder's inode.
        Engine("ulimit -c 0; read line; case \"$line\" in die) kill -BUS $$ ;; esac; "
               "if flock -n -x fb_lock_x true; then s=free; else s=held; fi; "
               "echo \"engine:$line:$s:$(stat -c %i .)\" >&0; sleep 0.1");
        struct stat before {};
        ASSERT_EQ(stat(QFile::encodeName(lock).constData(), &before), 0);
        // The area locked shared, as engines lock it, by a process of no process of the test's.
        const QByteArray hold = "exec 9>>" + QFile::encodeName(lock) +
                                "/fb_lock_x; flock -s 9; exec sleep " + item.holdSeconds;
        if (fork() == 0) {
            setsid();
            if (fork() == 0 && chdir("/") == 0) {
                syscall(SYS_close_range, 3, ~0U, 0);
                char path[] = "PATH=/usr/bin:/bin";
                char* envp[] = {path, nullptr};
                execle("/bin/sh", "sh", "-c", hold.constData(), nullptr, envp);
            }
            _exit(0);
        }
        ASSERT_TRUE(WaitFor([&] {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            const int folder = open(QFile::encodeName(lock).constData(), O_PATH | O_CLOEXEC);
            const bool held = !LockAreas::Held(folder).isEmpty();
            ::close(folder);
            return held;
        }));
        Open();
        door_->Drain().SetAreasFreeMs(item.boundMs);
        EXPECT_EQ(Exchange("die", 3000), "");
        const QByteArray next = Exchange("next", 30000);
        EXPECT_TRUE(next.startsWith("engine:next:free:")) << next.toStdString() << "\n"
                                                          << Log().toStdString();
        struct stat after {};
        ASSERT_EQ(stat(QFile::encodeName(lock).constData(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, item.renewed);
        EXPECT_EQ(next.trimmed().split(':').value(3).toULongLong(), after.st_ino);
        EXPECT_EQ(door_->Drain().Drains(), 1) << Log().toStdString();
        EXPECT_EQ(lines_.filter("encore tenue").size(), item.renewed ? 1 : 0)
            << Log().toStdString();
        EXPECT_EQ(QDir(state_.path()).entryList({"lock.replaced-*"}).size(), item.renewed ? 1 : 0);
        door_.reset();
        // The holder gone, the aside folder removed for the next case.
        ASSERT_TRUE(WaitFor(
            [&] {
                const int folder = open(QFile::encodeName(lock).constData(), O_PATH | O_CLOEXEC);
                const bool free = LockAreas::Held(folder).isEmpty();
                ::close(folder);
                return free;
            },
            30000));
        for (const QString& aside : QDir(state_.path()).entryList({"lock.replaced-*"}))
            QDir(state_.filePath(aside)).removeRecursively();
    }
}

// A stand-in engine mapping the lock table `table` of `lock` as the engines map theirs (shared,
// writable, locked shared), working in the folder: a child of this process, as an engine of a
// door that ran before in it is. -1 when it could not be started.
pid_t MappingEngine(const QString& lock, const QByteArray& table) {
    const QByteArray folder = QFile::encodeName(lock);
    const int fd = open((folder + "/" + table).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, 4096) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        void* area = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (chdir(folder.constData()) != 0 || area == MAP_FAILED || flock(fd, LOCK_SH) != 0)
            _exit(127);
        for (;;)
            pause();
    }
    ::close(fd);
    const QByteArray maps = "/proc/" + QByteArray::number(child) + "/maps";
    if (child > 0 && !WaitFor([&] {
            QFile list(QFile::decodeName(maps));
            return list.open(QIODevice::ReadOnly) && list.readAll().contains(table);
        }))
        return -1;
    return child;
}

// Files of the lock folder removed, renamed or replaced while an engine maps a table of it, no
// connection coming: the door sees it at once, ends the engines and makes the folder anew, so
// that the next engine never makes a second table beside the one the old engine still maps. A
// table removed by its last user as it ends drains nothing.
TEST_F(DatabaseDoorTest, AFileOfTheLockFolderRemovedOrReplacedUnderAnEngineDrainsAtOnce) {
    const QString lock = state_.filePath("lock");
    const QByteArray table = "fb_lock_0001";
    const auto path = [&](const char* name) { return QFile::encodeName(lock) + "/" + name; };
    pid_t engine = -1;
    const struct {
        const char* name;
        std::function<void()> damage;
        bool drains;
    } cases[] = {
        {"the table removed", [&] { unlink(path("fb_lock_0001")); }, true},
        {"every file removed",
         [&] {
             for (const QString& name : QDir(lock).entryList(QDir::Files | QDir::Hidden))
                 QFile::remove(QDir(lock).filePath(name));
         },
         true},
        {"the table renamed", [&] { rename(path("fb_lock_0001"), path("fb_lock_0002")); }, true},
        {"the table replaced",
         [&] {
             QFile other(QFile::decodeName(path("other")));
             (void)other.open(QIODevice::WriteOnly);
             other.close();
             rename(path("other"), path("fb_lock_0001"));
         },
         true},
        {"the start lock removed", [&] { unlink(path("fb_init")); }, true},
        {"removed by its last user as it ends",
         [&] {
             unlink(path("fb_lock_0001"));
             kill(engine, SIGKILL);
         },
         false},
    };
    // The next engine tells whether a process still maps a table of that name (the old one).
    Engine("read line; if grep -qs " + table +
           " /proc/[0-9]*/maps; then s=beside; else s=alone; fi; echo \"engine:$line:$s\" >&0");
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        lines_.clear();
        Open();
        for (const char* name : {"fb_init", "fb12_trace"})
            QFile(QFile::decodeName(path(name))).open(QIODevice::WriteOnly);
        engine = MappingEngine(lock, table);
        ASSERT_GT(engine, 0);
        const ino_t before = Inode(lock);
        item.damage();
        if (item.drains) {
            ASSERT_TRUE(WaitFor([&] { return door_->Drain().Drains() == 1 && !door_->Draining(); }))
                << Log().toStdString();
            EXPECT_NE(Inode(lock), before);
        } else {
            // Looked at past the grace a removal has.
            WaitFor([] { return false; }, 2 * EngineDrain::RemovedGraceMs);
            EXPECT_EQ(door_->Drain().Drains(), 0) << Log().toStdString();
            EXPECT_EQ(Inode(lock), before);
        }
        EXPECT_TRUE(WaitFor([&] { return kill(engine, 0) != 0; })) << "the old engine lives";
        EXPECT_EQ(Exchange("next", 10000), "engine:next:alone\n") << Log().toStdString();
        door_.reset();
        ASSERT_TRUE(EndStandIns(lock));
        for (const QString& aside : QDir(state_.path()).entryList({"lock.replaced-*"}))
            QDir(state_.filePath(aside)).removeRecursively();
    }
}

// The engine's stack may grow far past the system's usual 8 MB: a statement's long sum or deep
// nesting within the engine's limits never overflows it.
TEST_F(DatabaseDoorTest, AnEnginesStackLimitIsTheDoorsOwn) {
    Engine("read line; echo \"engine:$line:$(ulimit -s)\" >&0");
    Open();
    rlimit stack{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    const unsigned long long expected =
        stack.rlim_max == RLIM_INFINITY
            ? EngineLauncher::StackBytes
            : std::min<unsigned long long>(EngineLauncher::StackBytes, stack.rlim_max);
    EXPECT_EQ(Exchange("stack"), "engine:stack:" + QByteArray::number(expected / 1024) + "\n");
}

// A door started again in place finds the engines the door before it started, children of the
// same process still: each keeps its account's place until it ends.
TEST_F(DatabaseDoorTest, ADoorStartedAgainInPlaceCountsTheEnginesItFinds) {
    Engine("exec sleep 60 >/dev/null 2>&1");
    peer_ = 1001;
    Open();
    // A member's engine held (its database attach), then the door replaced in this process.
    const int held = ConnectLoopback(Port());
    ASSERT_GE(held, 0);
    const QByteArray first = DatabaseAttach + "\n";
    ASSERT_EQ(::send(held, first.constData(), first.size(), MSG_NOSIGNAL), first.size());
    ASSERT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 1; }));
    door_.reset();
    Open();
    EXPECT_EQ(door_->EnginesRunning(), 1) << Log().toStdString();
    EXPECT_EQ(door_->Admission().Count(1001), 1);
    EXPECT_EQ(door_->Admission().MemberCount(), 1);
    // Its end, which the new door reaps, frees the place.
    ::close(held);
    InstanceEngines::Signal(InstanceEngines(state_.filePath("lock")).Find(), SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return door_->Admission().Count(1001) == 0; }));
}

// The folder's mode alone changed (the same folder): set back, no engine ended, served at once.
TEST_F(DatabaseDoorTest, ALockFolderWhoseModeChangedIsSetBackWithoutEndingTheEngines) {
    Engine("read line; echo \"engine:$line\" >&0; [ \"$line\" = held ] && exec sleep 60 >/dev/null "
           "2>&1; "
           "exit 0");
    Open();
    const int held = Connect();
    ASSERT_GE(held, 0);
    (void)!::send(held, "held\n", 5, MSG_NOSIGNAL);
    ASSERT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 1; }));
    const QString lock = state_.filePath("lock");
    chmod(lock.toLocal8Bit().constData(), 0);
    EXPECT_TRUE(Exchange("two").startsWith("engine:two")) << Log().toStdString();
    EXPECT_FALSE(door_->Draining());
    EXPECT_EQ(Mode(lock), 0700u);
    EXPECT_EQ(door_->EnginesStarted(), 2);
    EXPECT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 1; }));
    ::close(held);
}

// 200 000 empty databases of another account's in the data folder, and the account's own whose
// modes are wrong: the door's first answer does not wait for the pass over them (held until
// the answer came), the asks meanwhile make one pass more at most, and the pass sets the
// account's own files alone.
TEST_F(DatabaseDoorTest, TheDatabasesModesAreSetOffTheDoorsThreadOnePassAtATime) {
    const QString data = state_.filePath("data");
    const int folder = open(data.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const bool root = geteuid() == 0;
    for (int i = 0; i < 200000; ++i) {
        const QByteArray name = "member-" + QByteArray::number(i) + ".fdb";
        const int file = openat(folder, name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0) << i;
        if (root)
            (void)!fchown(file, 65534, 65534);
        fchmod(file, 0666);
        ::close(file);
    }
    ::close(folder);
    for (const char* own : {"site.fdb", "SITE2.FDB"}) {
        QFile file(QDir(data).filePath(own));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        chmod(file.fileName().toLocal8Bit().constData(), 0660);
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool inFirstPass = false, letGo = false;
    QList<int> passed;
    Open(5000, false, [&](DatabaseDoor& door) {
        door.Modes().SetPass([&](const QString& folder) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (!inFirstPass && !letGo) {
                    inFirstPass = true;
                    // Held until the test has its answer (a minute at most).
                    changed.wait_for(lock, std::chrono::seconds(60), [&] { return letGo; });
                }
            }
            return DatabaseModes::Restore(folder);
        });
        QObject::connect(&door.Modes(), &DatabaseModesWorker::passed, &door,
                         [&](int count) { passed << count; });
    });
    ASSERT_TRUE(WaitFor([&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return inFirstPass;
    }));
    // Served while the pass is held, more than once: each engine's start and end asks again.
    for (const char* word : {"one", "two", "three"})
        EXPECT_TRUE(Exchange(word).startsWith(QByteArray("engine:") + word)) << word;
    ASSERT_TRUE(WaitFor([&] { return door_->EnginesRunning() == 0; }));
    EXPECT_TRUE(passed.isEmpty());
    EXPECT_EQ(door_->Modes().Started(), 1);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
    }
    changed.notify_all();
    // The held pass, then one more for every ask that came meanwhile.
    ASSERT_TRUE(WaitFor([&] { return passed.size() == 2; }, 60000)) << passed.size();
    // (Not run as root, the 200 000 files are the test's own.)
    EXPECT_EQ(passed.first(), root ? 2 : 200002);
    EXPECT_EQ(passed.last(), 0);
    EXPECT_EQ(door_->Modes().Started(), 2);
    EXPECT_EQ(Mode(QDir(data).filePath("site.fdb")), 0600u);
    EXPECT_EQ(Mode(QDir(data).filePath("SITE2.FDB")), 0600u);
    // Another account's files are left as they are (the test's own when not run as root).
    EXPECT_EQ(Mode(QDir(data).filePath("member-4242.fdb")), root ? 0666u : 0600u);
    // Gone before what its pass and its signal name.
    door_.reset();
}

TEST_F(DatabaseDoorTest, AnEnginesAbortIsWrittenToTheInstancesLog) {
    QFile output(state_.filePath("instance.log"));
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    Engine("ulimit -c 0; echo 'terminate called after throwing' >&2; kill -ABRT $$");
    Open();
    door_->SetEngineOutput(output.handle());
    Exchange("boom", 2000);
    ASSERT_TRUE(WaitFor([&] { return lines_.filter("arrêté par le signal 6").size() == 1; }))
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
