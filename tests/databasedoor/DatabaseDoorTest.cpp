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
using test::ServiceAttach;
using test::StandInEngine;
using test::WaitFor;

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
