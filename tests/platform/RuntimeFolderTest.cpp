// The runtime folder and what lives in it (single-instance locks, the window registry's pid
// files): the account's own folder, never one another account made or can change, and no entry
// planted under a file's name is followed or waited on.
#include "common/platform/DataFolder.h"
#include "common/platform/PrivateFolder.h"
#include "common/platform/SingleInstance.h"
#include "common/platform/TitledWindowRegistry.h"
#include "tests/support/ForeignAccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tess;
using tess::test::ForeignAccount;
using tess::test::ForeignChild;

namespace {

constexpr uid_t Nobody = ForeignAccount::NobodyUid;
constexpr gid_t Nogroup = ForeignAccount::NogroupGid;

struct stat StatOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

bool MakeFolder(const QString& path, mode_t mode, uid_t owner, gid_t group) {
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), owner, group) == 0 &&
           ::chmod(name.constData(), mode) == 0;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The runtime folder is chosen among the session's folder, /run/user's and the home: only a
// folder that is the account's own, 0700, on a path no other account can change, is taken; the
// shared temporary folder never is.
TEST(RuntimeFolder, IsAlwaysAFolderOfTheAccountsOwn) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root to give folders to other accounts";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.path();
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    const uid_t self = ::geteuid();
    // A shared temporary folder, and what other accounts made in it.
    const QString shared = base + "/tmp";
    ASSERT_TRUE(MakeFolder(shared, 01777, 0, 0));
    ASSERT_TRUE(MakeFolder(shared + "/own", 0700, self, 0));
    ASSERT_TRUE(MakeFolder(shared + "/tessaline-" + QString::number(self), 0700, Nobody, Nogroup));
    ASSERT_TRUE(MakeFolder(shared + "/open", 0777, self, 0));
    ASSERT_TRUE(MakeFolder(shared + "/nobodys-parent/session", 0700, self, 0));
    ASSERT_EQ(::chown(QFile::encodeName(shared + "/nobodys-parent").constData(), Nobody, Nogroup),
              0);
    ASSERT_TRUE(QFile::link(shared + "/own", shared + "/link-to-own"));
    ASSERT_EQ(::lchown(QFile::encodeName(shared + "/link-to-own").constData(), Nobody, Nogroup), 0);
    ASSERT_TRUE(MakeFolder(base + "/home", 0755, self, 0));
    ASSERT_TRUE(MakeFolder(base + "/other-home", 0755, Nobody, Nogroup));
    ASSERT_TRUE(MakeFolder(base + "/other-home/me", 0700, self, 0));

    const QString home = base + "/home";
    const QString inHome = home + "/.cache/tessaline-run-" + QSysInfo::machineHostName();
    struct Case {
        const char* name;
        QString runtimeDir;
        QString home;
        QString chosen; // empty: refused
    } cases[] = {
        {"own session folder", shared + "/own", home, shared + "/own/tessaline"},
        {"none set", QString(), home, inHome},
        {"another account's, at the old temporary name",
         shared + "/tessaline-" + QString::number(self), home, inHome},
        {"open to every account", shared + "/open", home, inHome},
        {"below a folder of another account", shared + "/nobodys-parent/session", home, inHome},
        {"a link another account placed", shared + "/link-to-own", home, inHome},
        {"no safe folder at all", shared + "/open", base + "/other-home/me", QString()},
    };
    for (const Case& c : cases) {
        const PrivateFolder folder = PrivateFolder::RuntimeFrom(c.runtimeDir, QString(), c.home);
        if (c.chosen.isEmpty()) {
            EXPECT_FALSE(folder.IsOpen()) << c.name << ": " << folder.Path().toStdString();
            // The refusal names each folder and why.
            EXPECT_TRUE(folder.Problem().contains(shared + "/open : mode 0777"))
                << c.name << ": " << folder.Problem().toStdString();
            EXPECT_TRUE(
                folder.Problem().contains(base + "/other-home : appartient au compte nobody"))
                << c.name << ": " << folder.Problem().toStdString();
            continue;
        }
        ASSERT_TRUE(folder.IsOpen()) << c.name << ": " << folder.Problem().toStdString();
        EXPECT_EQ(folder.Path(), c.chosen) << c.name;
        const struct stat info = StatOf(c.chosen);
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.name;
        EXPECT_EQ(info.st_uid, self) << c.name;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << c.name;
    }
    // Nothing was made in the folders of other accounts.
    EXPECT_TRUE(QDir(shared + "/tessaline-" + QString::number(self)).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(shared + "/open/tessaline"));
}

// The service's account, which has no session: /run/tessaline when it is the account's own
// 0700 folder, taken as it is; a folder of another account, or open to others, is passed over.
// Its home, the data folder the suite's group writes, is never taken: a member could put a
// folder of its own in place of the one there.
TEST(RuntimeFolder, TheServiceAccountsIsTheSuitesRunFolderNeverItsSharedHome) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root to run as another account";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.path();
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    ASSERT_TRUE(MakeFolder(base + "/run-own", 0700, Nobody, Nogroup));
    ASSERT_TRUE(MakeFolder(base + "/run-root", 0700, 0, 0));
    ASSERT_TRUE(MakeFolder(base + "/run-open", 0777, Nobody, Nogroup));
    // The data folder as the installation leaves it: the account's, its group's to write.
    ASSERT_TRUE(MakeFolder(base + "/data", 02770, Nobody, Nogroup));
    struct Case {
        const char* name;
        QString suiteRun;
        QString chosen; // empty: refused
    } cases[] = {
        {"the account's own", base + "/run-own", base + "/run-own"},
        {"root's", base + "/run-root", QString()},
        {"open to every account", base + "/run-open", QString()},
        {"missing", base + "/run-missing", QString()},
    };
    for (const Case& c : cases) {
        ForeignChild child;
        ASSERT_TRUE(child.Start(Nobody, Nogroup, [&](int report) {
            const PrivateFolder folder =
                PrivateFolder::RuntimeFrom(QString(), QString(), base + "/data", c.suiteRun);
            const QByteArray said =
                folder.IsOpen() ? folder.Path().toUtf8() : "refused: " + folder.Problem().toUtf8();
            return ::write(report, said.constData(), static_cast<size_t>(said.size())) > 0 ? 0 : 1;
        }));
        for (int i = 0; i < 500 && !child.Done(); ++i)
            QThread::msleep(10);
        const QString said = QString::fromUtf8(child.Report());
        if (c.chosen.isEmpty()) {
            EXPECT_TRUE(said.startsWith("refused: ")) << c.name << ": " << said.toStdString();
            EXPECT_TRUE(said.contains(base + "/data")) << c.name << ": " << said.toStdString();
        } else {
            EXPECT_EQ(said, c.chosen) << c.name;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(base + "/data/.cache")) << "nothing made in the data folder";
}

// What another account's run (or an old version) left under the name of a lock or pid file.
enum class Planted { Link, DanglingLink, Fifo, DevZero, Folder, HardLink, OtherHost };

struct PlantedCase {
    const char* name;
    Planted kind;
    // Whether the lock is then taken and the pid file written: what stands there is taken away
    // (a link as a link), but a folder, which is refused and said.
    bool taken;
};

const PlantedCase PlantedCases[] = {
    {"link to a victim", Planted::Link, true},
    {"dangling link", Planted::DanglingLink, true},
    {"named pipe", Planted::Fifo, true},
    {"link to /dev/zero", Planted::DevZero, true},
    {"folder", Planted::Folder, false},
    {"hard link to a victim", Planted::HardLink, true},
    // A lock left by a run on another host that shares the folder (or a copy of it).
    {"lock naming another host", Planted::OtherHost, true},
};

void Plant(Planted kind, const QString& path, const QString& victim) {
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Planted::Link:
        ASSERT_TRUE(QFile::link(victim, path));
        break;
    case Planted::DanglingLink:
        ASSERT_TRUE(QFile::link(victim + ".missing", path));
        break;
    case Planted::Fifo:
        ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        break;
    case Planted::DevZero:
        ASSERT_TRUE(QFile::link("/dev/zero", path));
        break;
    case Planted::Folder:
        ASSERT_TRUE(QDir().mkdir(path));
        break;
    case Planted::HardLink:
        ASSERT_EQ(::link(QFile::encodeName(victim).constData(), name.constData()), 0);
        break;
    case Planted::OtherHost: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4242\nQuorvaneTessaline\notherhost.example\n");
        break;
    }
    }
}

// Runs `work` in a child process and gives its report, or "hung" when it does not answer in
// time (a program held by a pipe would wait forever).
QByteArray AnswerOf(const std::function<const char*()>& work) {
    ForeignChild child;
    if (!child.Start(::geteuid(), ::getegid(), [&work](int report) {
            const char* answer = work();
            return ::write(report, answer, std::strlen(answer)) > 0 ? 0 : 1;
        }))
        return "not started";
    for (int i = 0; i < 500 && !child.Done(); ++i)
        QThread::msleep(20);
    return child.Done() ? child.Report() : QByteArray("hung");
}

TEST(RuntimeFolder, APlantedLockOrPidFileIsNeitherFollowedNorWaitedOn) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString runtime = RuntimeFolder();
    ASSERT_FALSE(runtime.isEmpty());
    const QString title = QStringLiteral("Tessaline planted entries");
    for (const PlantedCase& c : PlantedCases) {
        const QString victim = scratch.filePath("victim");
        QFile::remove(victim);
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root's own 0600 file\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));

        // A single-instance lock.
        const QString lockName = QStringLiteral("KORVAL_TEST_PLANTED");
        const QString lock = runtime + "/" + lockName + ".lock";
        Plant(c.kind, lock, victim);
        EXPECT_EQ(AnswerOf([&lockName] {
                      SingleInstance instance(lockName);
                      // Refused, it says why: never "already running".
                      return instance.Acquire()             ? "taken"
                             : instance.Problem().isEmpty() ? "already running"
                                                            : "refused";
                  }),
                  c.taken ? "taken" : "refused")
            << c.name;
        EXPECT_EQ(S_ISREG(StatOf(lock).st_mode), c.taken) << c.name;
        EXPECT_EQ(Contents(victim), "root's own 0600 file\n") << c.name;

        // The pid file of a registered window, at the pid of the child that registers: it waits
        // for the planted entry first.
        ForeignChild child;
        ASSERT_TRUE(child.Start(::geteuid(), ::getegid(), [&title](int report) {
            const QByteArray entry = QFile::encodeName(
                TitledWindowRegistry::EntryFile(title, QCoreApplication::applicationPid()));
            struct stat planted {};
            for (int i = 0; i < 500 && ::lstat(entry.constData(), &planted) != 0; ++i)
                ::usleep(10000);
            const bool registered = TitledWindowRegistry::Register(title);
            return ::write(report, registered ? "yes" : "no", registered ? 3 : 2) > 0 ? 0 : 1;
        }));
        const QString entry = TitledWindowRegistry::EntryFile(title, child.Pid());
        Plant(c.kind, entry, victim);
        for (int i = 0; i < 500 && !child.Done(); ++i)
            QThread::msleep(20);
        EXPECT_EQ(child.Done() ? child.Report() : QByteArray("hung"), c.taken ? "yes" : "no")
            << c.name;
        child.Kill();
        const struct stat registered = StatOf(entry);
        EXPECT_EQ(S_ISREG(registered.st_mode) && registered.st_nlink == 1, c.taken) << c.name;
        EXPECT_EQ(Contents(victim), "root's own 0600 file\n") << c.name;
        EXPECT_EQ(StatOf(victim).st_mode & 07777, 0600u) << c.name;
        for (const QString& planted : {entry, lock})
            if (!QFile::remove(planted))
                QDir().rmdir(planted);
    }
}

// The workstation ends the notification program by its registered pid: never a process of
// another account, nor one of another program, whatever its pid file says.
TEST(RuntimeFolder, OnlyTheAccountsOwnSuiteProgramIsEnded) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root to run a process as another account";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    // A program of the suite's name, and another.
    const QString suiteProgram = scratch.filePath("NotificationTessaline");
    const QString otherProgram = scratch.filePath("sleep");
    ASSERT_TRUE(QFile::copy("/bin/sleep", suiteProgram));
    ASSERT_TRUE(QFile::copy("/bin/sleep", otherProgram));
    for (const QString& program : {suiteProgram, otherProgram})
        ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOther |
                                                       QFile::ReadOther));
    const QString title = QStringLiteral("Tessaline ended owners");

    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        QString program;
        bool ended;
    } cases[] = {
        {"this account's notification program", ::geteuid(), ::getegid(), suiteProgram, true},
        {"another account's program of the same name", Nobody, Nogroup, suiteProgram, false},
        {"this account's other program", ::geteuid(), ::getegid(), otherProgram, false},
    };
    for (const Case& c : cases) {
        ForeignChild child;
        const QByteArray program = QFile::encodeName(c.program);
        ASSERT_TRUE(child.Start(c.uid, c.gid, [&program](int) {
            ::execl(program.constData(), program.constData(), "60", static_cast<char*>(nullptr));
            return 2;
        }));
        const qint64 pid = child.Pid();
        ASSERT_GT(pid, 0) << c.name;
        // Its registration as a stale or forged entry would leave it.
        for (int i = 0; i < 250 && TitledWindowRegistry::ExecutableName(pid) !=
                                       QFileInfo(c.program).fileName();
             ++i)
            QThread::msleep(20);
        QFile entry(TitledWindowRegistry::EntryFile(title, pid));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly)) << c.name;
        entry.close();
        EXPECT_EQ(TitledWindowRegistry::EndOwners(title, {"NotificationTessaline"}, 200),
                  c.ended ? 1 : 0)
            << c.name;
        EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0) == 0 && !child.Done(), !c.ended) << c.name;
        child.Kill();
    }
}

// The files of the runtime folder are reached through its descriptor alone: a program that
// built a path from RuntimeFolder() and opened it would follow what lies there again.
TEST(RuntimeFolder, NoProgramOpensItsFilesByPath) {
    const QDir source(QStringLiteral(TESSALINE_SOURCE_DIR));
    QStringList offenders;
    for (const char* folder :
         {"common", "workstation", "centralisation", "gateway", "notification"}) {
        QDirIterator it(source.filePath(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = source.relativeFilePath(path);
            if (relative.startsWith("common/platform/DataFolder."))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            const QByteArray text = file.readAll();
            if (text.contains("RuntimeFolder()") || text.contains("tessaline-%1"))
                offenders << relative;
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(", ").toStdString();
}

} // namespace
