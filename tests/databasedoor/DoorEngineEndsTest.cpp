// The door's engines' ends and its lock folder's files: an engine that ends on a fault, an
// abort or a kill costing its connection alone, a bus error and repeated aborts drained once, a
// member whose engines keep ending held back, an area left locked let go before the next engine,
// files of the lock folder removed, renamed or replaced under an engine, the engines' stack
// limit, a door started again in place counting the engines it finds.
#include "common/net/RefusalCountLog.h"
#include "install/database-door/DatabaseDoor.h"
#include "install/database-door/DatabaseModes.h"
#include "install/database-door/EngineLauncher.h"
#include "install/database-door/InstanceEngines.h"
#include "install/database-door/LockAreas.h"
#include "tests/databasedoor/DoorTestFixture.h"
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
using test::DatabaseAttach;
using test::DatabaseDoorTest;
using test::DrainEngine;
using test::EndStandIns;
using test::ExchangeLine;
using test::HoldOne;
using test::Inode;
using test::Lives;
using test::Mode;
using test::StandInEngine;
using test::WaitFor;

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
        // The engines of this case ended (none left to the next case's door, where one ending
        // as the door looks would show no folder), the holder gone, the aside folder removed.
        ASSERT_TRUE(EndStandIns(lock));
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
// that the next engine never makes a second table beside the one the old engine still maps. While
// several engines map a removed table, the folder takes no new file (an engine started before
// cannot make a second table meanwhile). A table removed by its last user as it ends drains
// nothing and leaves the folder writable.
TEST_F(DatabaseDoorTest, AFileOfTheLockFolderRemovedOrReplacedUnderAnEngineDrainsAtOnce) {
    const QString lock = state_.filePath("lock");
    const QByteArray table = "fb_lock_0001";
    const auto path = [&](const char* name) { return QFile::encodeName(lock) + "/" + name; };
    pid_t engine = -1;
    const struct {
        const char* name;
        std::function<void()> damage;
        bool drains;
        int engines = 1;
    } cases[] = {
        {"the table removed", [&] { unlink(path("fb_lock_0001")); }, true},
        {"the table removed under two engines", [&] { unlink(path("fb_lock_0001")); }, true, 2},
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
        for (int started = 0; started < item.engines; ++started) {
            engine = MappingEngine(lock, table);
            ASSERT_GT(engine, 0);
        }
        const ino_t before = Inode(lock);
        item.damage();
        if (item.engines > 1)
            EXPECT_TRUE(WaitFor([&] { return Inode(lock) == before && Mode(lock) == 0500; }))
                << "the folder stayed writable while the removed table was mapped";
        if (item.drains) {
            ASSERT_TRUE(WaitFor([&] { return door_->Drain().Drains() == 1 && !door_->Draining(); }))
                << Log().toStdString();
            EXPECT_NE(Inode(lock), before);
        } else {
            // Looked at past the grace a removal has.
            WaitFor([] { return false; }, 2 * EngineDrain::RemovedGraceMs);
            EXPECT_EQ(door_->Drain().Drains(), 0) << Log().toStdString();
            EXPECT_EQ(Inode(lock), before);
            EXPECT_EQ(Mode(lock), 0700u);
        }
        EXPECT_TRUE(WaitFor([&] { return kill(engine, 0) != 0; })) << "the old engine lives";
        EXPECT_EQ(Exchange("next", 10000), "engine:next:alone\n") << Log().toStdString();
        door_.reset();
        ASSERT_TRUE(EndStandIns(lock));
        for (const QString& aside : QDir(state_.path()).entryList({"lock.replaced-*"}))
            QDir(state_.filePath(aside)).removeRecursively();
    }
}

// A door ended while it kept the lock folder shut (killed, no destructor run) leaves it 0500: the
// next door sets it back at its start, with no drain, before any engine needs it.
TEST_F(DatabaseDoorTest, ADoorStartedOnAFolderLeftShutMakesItWritableAgain) {
    Engine("read line; echo \"engine:$line\" >&0");
    Open();
    const QString lock = state_.filePath("lock");
    door_.reset();
    ASSERT_EQ(chmod(QFile::encodeName(lock).constData(), 0500), 0);
    Open();
    EXPECT_TRUE(WaitFor([&] { return Mode(lock) == 0700u; })) << Log().toStdString();
    EXPECT_EQ(Exchange("next"), "engine:next\n") << Log().toStdString();
    EXPECT_EQ(door_->Drain().Drains(), 0);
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

} // namespace
} // namespace tess
