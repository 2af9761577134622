// The lock folder guard across losses: each loss, whichever way it is found, is told, the
// attachments go, and the guard watches the folder it takes next as soundly as the first.
#include "common/firebird/LockFolderGuard.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/AttachedIsql.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

class LockFolderGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(database_.IsCreated()) << database_.Error().toStdString();
        guard_.SetTold([this](const QString& line) { told_ << line; });
    }

    void TearDown() override {
        Detach();
        StopOther();
        QDir(folder_ + ".old").removeRecursively();
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        ::chmod(QFile::encodeName(folder_).constData(), 0700);
    }

    // Through the guard, as the programs attach: false when it refuses.
    bool Attach() {
        QString error;
        if (!guard_.MayAttach(database_.Path(), error, [this] { Detach(); }))
            return false;
        QSqlDatabase db = QSqlDatabase::contains(Name)
                              ? QSqlDatabase::database(Name, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), Name);
        db.setDatabaseName(database_.Path());
        db.setUserName(test::TempFirebirdDatabase::User);
        db.setPassword(test::TempFirebirdDatabase::Password);
        if (!db.open())
            return false;
        QSqlQuery(db).exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        guard_.Attached(database_.Path());
        return true;
    }

    void Detach() { guard_.CloseConnection(Name); }

    bool Lost() {
        QString line;
        return guard_.Lost(line, [this] { Detach(); });
    }

    bool IsAttached() const {
        return QSqlDatabase::contains(Name) && QSqlDatabase::database(Name, false).isOpen();
    }

    QString LockTable() const {
        for (const QString& file : guard_.Watch().Files())
            if (file.startsWith("fb_lock_"))
                return folder_ + '/' + file;
        return {};
    }

    // Another program attached to the database, until `StopOther`.
    bool StartOther() {
        return other_.Attach(database_.Path(), test::TempFirebirdDatabase::User,
                             test::TempFirebirdDatabase::Password);
    }

    void StopOther() { other_.Quit(); }

    bool WaitUntilAttached(int ms) {
        for (int waited = 0; waited < ms; waited += 50) {
            Lost();
            if (Attach())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    static constexpr const char* Name = "guarded";
    test::TempFirebirdDatabase database_;
    const QString folder_ = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    LockFolderGuard guard_;
    QStringList told_;
    test::AttachedIsql other_;
};

// Each way of losing the folder, twice in a row: the second loss (a plain removal of the whole
// folder) is told as well as the first, which the watch once went deaf after.
TEST_F(LockFolderGuardTest, EveryLossIsToldAndTheWatchStaysArmedForTheNext) {
    struct Case {
        const char* name;
        std::function<void()> lose;
        // Between the loss told and the next attachment (the folder put back).
        std::function<void()> mend;
    };
    const std::vector<Case> cases = {
        {"lock table removed", [&] { ASSERT_TRUE(QFile::remove(LockTable())); }, [] {}},
        {"folder moved away and back",
         [&] { ASSERT_TRUE(QDir().rename(folder_, folder_ + ".old")); },
         [&] {
             // The engine made the folder anew as it detached: it goes before the old comes back.
             ASSERT_TRUE(QDir(folder_).removeRecursively());
             ASSERT_TRUE(QDir().rename(folder_ + ".old", folder_));
         }},
        {"folder replaced",
         [&] {
             ASSERT_TRUE(QDir().rename(folder_, folder_ + ".old"));
             ASSERT_TRUE(QDir().mkdir(folder_));
         },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told_.clear();
        ASSERT_TRUE(Attach());
        ASSERT_FALSE(LockTable().isEmpty());
        c.lose();
        EXPECT_TRUE(Lost());
        EXPECT_FALSE(IsAttached());
        EXPECT_EQ(told_.size(), 1);
        c.mend();
        ASSERT_TRUE(WaitUntilAttached(5000)) << told_.join('\n').toStdString();
        ASSERT_FALSE(LockTable().isEmpty());

        ASSERT_TRUE(QDir(folder_).removeRecursively());
        EXPECT_TRUE(Lost());
        EXPECT_FALSE(IsAttached());
        EXPECT_EQ(told_.size(), 2) << told_.join('\n').toStdString();
        Detach();
        QDir(folder_ + ".old").removeRecursively();
        ASSERT_TRUE(WaitUntilAttached(5000)) << told_.join('\n').toStdString();
        Detach();
    }
}

// The folder removed while the engine makes the lock table of an attachment: the table lies in
// no folder a later program finds, which the attachment itself tells.
TEST_F(LockFolderGuardTest, ALockTableMadeInAFolderRemovedAtTheAttachmentIsTold) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"removed", [&] { QDir(folder_).removeRecursively(); }},
        {"removed and made anew",
         [&] {
             QDir(folder_).removeRecursively();
             QDir().mkdir(folder_);
         }},
        {"moved away, another made",
         [&] {
             QDir().rename(folder_, folder_ + ".old");
             QDir().mkdir(folder_);
         }},
    };
    for (const auto& [name, lose] : cases) {
        SCOPED_TRACE(name);
        // The first attachment of the guard holds the folder after the engine made its table.
        LockFolderGuard fresh;
        QStringList told;
        fresh.SetTold([&](const QString& line) { told << line; });
        QString error;
        ASSERT_TRUE(fresh.MayAttach(database_.Path(), error, {}));
        QSqlDatabase db = database_.Open(QStringLiteral("fresh"));
        ASSERT_TRUE(db.isOpen());
        lose();
        fresh.Attached(database_.Path());
        QString line;
        EXPECT_TRUE(fresh.Lost(
            line, [] { LockFolderGuard::Close(QSqlDatabase::database("fresh", false)); }));
        EXPECT_EQ(told.size(), 1);
        EXPECT_FALSE(db.isOpen());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
        QDir(folder_ + ".old").removeRecursively();
        QDir().mkpath(folder_);
    }
}

// Another program attached through the folder removed goes on with the old lock table: nothing
// attaches anew beside it until it let go, which the refusal says; then the guard takes the
// folder at the path and watches it.
TEST_F(LockFolderGuardTest, NothingAttachesAgainWhileAnotherProgramHoldsTheLostLockTable) {
    ASSERT_TRUE(Attach());
    ASSERT_TRUE(StartOther());
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    ASSERT_TRUE(Lost());
    ASSERT_EQ(told_.size(), 1);
    QDir().mkpath(folder_);
    QString error;
    EXPECT_FALSE(guard_.MayAttach(database_.Path(), error, {}));
    EXPECT_TRUE(error.contains(QString::number(other_.ProcessId()))) << error.toStdString();
    EXPECT_FALSE(guard_.MayAttach(database_.Path(), error, {}));
    EXPECT_EQ(told_.size(), 2) << "the refusal told once";
    // A program that starts meanwhile knows nothing of the loss: the lock table the other holds
    // for the database, in no folder at the path, tells it.
    LockFolderGuard starting;
    QString refusal;
    EXPECT_FALSE(starting.MayAttach(database_.Path(), refusal, {}));
    EXPECT_TRUE(refusal.contains(QString::number(other_.ProcessId()))) << refusal.toStdString();

    StopOther();
    ASSERT_TRUE(WaitUntilAttached(5000)) << told_.join('\n').toStdString();
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    EXPECT_TRUE(Lost());
    EXPECT_EQ(told_.size(), 3);
}

// /proc/locks names a file by device and inode alone. While the guard waits after a loss, the
// lost lock table's inode stays referenced by this process: no file made meanwhile takes it (the
// system gives a freed inode to the next file at once), so a lock another program holds on such a
// file holds nothing up.
TEST_F(LockFolderGuardTest, TheLostTablesInodeIsNotGivenToAnotherFileWhileTheGuardWaits) {
    ASSERT_TRUE(Attach());
    const QString table = LockTable();
    ASSERT_FALSE(table.isEmpty());
    struct stat lost {};
    ASSERT_EQ(::stat(QFile::encodeName(table).constData(), &lost), 0);
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    ASSERT_TRUE(Lost());
    ASSERT_FALSE(IsAttached());
    EXPECT_EQ(guard_.Watch().LostCount(), 1);
    // Its name gone and the engine's descriptor closed: only the guard's reference is left.
    EXPECT_TRUE(LockFolderWatch::HeldHere(lost.st_dev, lost.st_ino));
    const QString made = folder_ + ".made";
    QDir(made).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(made));
    int sameInode = 0;
    for (int n = 0; n < 50; ++n) {
        QFile file(made + QStringLiteral("/file%1").arg(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file.fileName()).constData(), &info), 0);
        sameInode += info.st_dev == lost.st_dev && info.st_ino == lost.st_ino ? 1 : 0;
    }
    EXPECT_EQ(sameInode, 0) << "a file made after the loss took the lost table's inode";
    // Another program's lock on one of them holds nothing up.
    QProcess locker;
    locker.start(QStringLiteral("flock"),
                 {QStringLiteral("-o"), QStringLiteral("-s"), made + QStringLiteral("/file0"),
                  QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(locker.waitForStarted(5000));
    struct stat locked {};
    ASSERT_EQ(::stat(QFile::encodeName(made + QStringLiteral("/file0")).constData(), &locked), 0);
    const auto lockedByOther = [&] {
        for (const LockFolderWatch::HeldLock& lock : LockFolderWatch::HeldLocks())
            if (lock.inode == locked.st_ino && lock.pid == locker.processId())
                return true;
        return false;
    };
    for (int waited = 0; waited < 5000 && !lockedByOther(); waited += 20)
        QThread::msleep(20);
    ASSERT_TRUE(lockedByOther());
    ASSERT_TRUE(WaitUntilAttached(5000)) << told_.join('\n').toStdString();
    EXPECT_EQ(told_.size(), 1) << told_.join('\n').toStdString();
    // Let go once the guard attached again.
    EXPECT_EQ(guard_.Watch().LostCount(), 0);
    locker.kill();
    locker.waitForFinished(5000);
    QDir(made).removeRecursively();
}

// A lock on the lost table's inode is a lock on the lost table, under whatever name the program
// holding it reached it (here a second name, locked by a program that never attached): nothing
// attaches again until it let go.
TEST_F(LockFolderGuardTest, ALockOnTheLostTablesInodeUnderAnotherNameHoldsTheAttachmentBack) {
    const QString other = folder_ + ".other";
    QFile::remove(other);
    // Started before the attachment, so that it inherits none of the engine's descriptors.
    QProcess locker;
    locker.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.02; done; "
                                 "exec flock -o -s \"$1\" sleep 30"),
                  QStringLiteral("locker"), other});
    ASSERT_TRUE(locker.waitForStarted(5000));
    ASSERT_TRUE(Attach());
    const QString table = LockTable();
    ASSERT_FALSE(table.isEmpty());
    ASSERT_EQ(::link(QFile::encodeName(table).constData(), QFile::encodeName(other).constData()),
              0);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &info), 0);
    const auto lockedByOther = [&] {
        for (const LockFolderWatch::HeldLock& lock : LockFolderWatch::HeldLocks())
            if (lock.inode == info.st_ino && lock.pid == locker.processId())
                return true;
        return false;
    };
    for (int waited = 0; waited < 5000 && !lockedByOther(); waited += 20)
        QThread::msleep(20);
    ASSERT_TRUE(lockedByOther());

    ASSERT_TRUE(QDir(folder_).removeRecursively());
    ASSERT_TRUE(Lost());
    QThread::msleep(300);
    QString error;
    EXPECT_FALSE(guard_.MayAttach(database_.Path(), error, {}));
    EXPECT_TRUE(error.contains(QString::number(locker.processId()))) << error.toStdString();
    locker.kill();
    locker.waitForFinished(5000);
    QFile::remove(other);
    ASSERT_TRUE(WaitUntilAttached(5000)) << told_.join('\n').toStdString();
}

// The folder the engine made for its own account taken back at the start of a program (as root)
// while a program still holds one of that account's files in it, a lock table of the database:
// the file is never used. Held open, it is removed (the engine makes the table anew, another
// file); held locked, as an engine holds its table, the folder is refused with a line naming it.
TEST_F(LockFolderGuardTest, AFileOfTheEnginesAccountHeldOpenIsNotUsedWhenTheFolderIsTakenBack) {
    const passwd* account = ::getpwnam("firebird");
    if (::geteuid() != 0 || !account)
        GTEST_SKIP() << "needs root and the engine's account firebird";
    const passwd engine = *account;
    struct stat databaseInfo {};
    ASSERT_EQ(::stat(QFile::encodeName(database_.Path()).constData(), &databaseInfo), 0);
    const QString name = QString::fromLatin1(
        LockFolderWatch::LockTableName(databaseInfo.st_dev, databaseInfo.st_ino));
    const QString held = folder_ + '/' + name;
    const QByteArray folder = QFile::encodeName(folder_);
    struct Case {
        const char* name;
        const char* hold;
        bool refused;
    };
    const Case cases[] = {
        {"held open", "exec 3<>\"$1\"; exec setpriv $2 sleep 30", false},
        {"held locked", "exec 3<>\"$1\"; flock -s 3; exec setpriv $2 sleep 30", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the engine leaves it: the folder its account's, 0770, its file inside.
        ASSERT_EQ(::chown(folder.constData(), engine.pw_uid, engine.pw_gid), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0770), 0);
        QFile file(held);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(1 << 20));
        file.close();
        ASSERT_EQ(::chown(QFile::encodeName(held).constData(), engine.pw_uid, engine.pw_gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(held).constData(), 0660), 0);
        struct stat heldInfo {};
        ASSERT_EQ(::stat(QFile::encodeName(held).constData(), &heldInfo), 0);
        // Opened here, then held by a program of the engine's account (an administrator's
        // isql-fb): the lock is the open file's, whoever took it.
        QProcess holder;
        holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(c.hold),
                                            QStringLiteral("holder"), held,
                                            QStringLiteral("--reuid=%1 --regid=%2 --clear-groups")
                                                .arg(engine.pw_uid)
                                                .arg(engine.pw_gid)});
        ASSERT_TRUE(holder.waitForStarted(5000));
        const QByteArray fd = "/proc/" + QByteArray::number(holder.processId()) + "/fd";
        const auto holds = [&] {
            if (c.refused) {
                // The lock is taken as root, before the holder becomes the engine's account:
                // only then is it a program of that account's.
                struct stat process {};
                const QByteArray proc = "/proc/" + QByteArray::number(holder.processId());
                if (::stat(proc.constData(), &process) != 0 || process.st_uid != engine.pw_uid)
                    return false;
                for (const LockFolderWatch::HeldLock& lock : LockFolderWatch::HeldLocks())
                    if (lock.inode == heldInfo.st_ino)
                        return true;
                return false;
            }
            for (int n = 0; n < 64; ++n) {
                struct stat info {};
                if (::stat((fd + '/' + QByteArray::number(n)).constData(), &info) == 0 &&
                    info.st_ino == heldInfo.st_ino && info.st_dev == heldInfo.st_dev)
                    return true;
            }
            return false;
        };
        for (int waited = 0; waited < 5000 && !holds(); waited += 20)
            QThread::msleep(20);
        ASSERT_TRUE(holds());

        const QString problem = LockFolderGuard::MakeRight(folder_);
        struct stat taken {};
        ASSERT_EQ(::stat(folder.constData(), &taken), 0);
        EXPECT_EQ(taken.st_uid, 0u);
        EXPECT_EQ(taken.st_mode & 07777, 0700u);
        if (c.refused) {
            EXPECT_TRUE(problem.contains(name) && problem.contains("firebird"))
                << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            ASSERT_TRUE(Attach()) << told_.join('\n').toStdString();
            struct stat used {};
            ASSERT_EQ(::stat(QFile::encodeName(held).constData(), &used), 0);
            EXPECT_NE(used.st_ino, heldInfo.st_ino) << "the held file was used";
            EXPECT_FALSE(LockFolderWatch::HeldHere(heldInfo.st_dev, heldInfo.st_ino));
            Detach();
        }
        holder.kill();
        holder.waitForFinished(5000);
        QFile::remove(held);
    }
}

// After a loss the folder at the path is taken only when it fits: one of another account is
// refused with a line, never attached through.
TEST_F(LockFolderGuardTest, AFolderOfAnotherAccountAfterALossIsRefusedWithALine) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another account";
    const passwd* account = ::getpwnam("nobody");
    ASSERT_NE(account, nullptr);
    // Copied at once: the next look-up of an account reuses the same record.
    const passwd nobody = *account;
    ASSERT_TRUE(Attach());
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    ASSERT_TRUE(Lost());
    // The engine makes the folder anew as it lets the lock table go (just after the
    // detachment): another account's stands there instead.
    for (int waited = 0; waited < 3000 && !QFile::exists(folder_ + "/fb_init"); waited += 20)
        QThread::msleep(20);
    QThread::msleep(200);
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    ASSERT_TRUE(QDir().mkdir(folder_));
    ASSERT_EQ(::chown(QFile::encodeName(folder_).constData(), nobody.pw_uid, nobody.pw_gid), 0);
    QString error;
    EXPECT_FALSE(guard_.MayAttach(database_.Path(), error, {}));
    EXPECT_FALSE(IsAttached());
    EXPECT_TRUE(error.contains(folder_)) << error.toStdString();
    EXPECT_EQ(told_.size(), 2);
    EXPECT_EQ(told_.value(1), error);
}

// As root, the engine makes the folder anew for its own account as it lets the lost table go,
// `fb_init` inside: the guard takes the folder back (root's, 0700), keeps the engine's files and
// removes what another account or a link left there, then attaches through it.
TEST_F(LockFolderGuardTest, AFolderTheEngineMadeAnewForItsAccountIsTakenBack) {
    const passwd* account = ::getpwnam("firebird");
    if (::geteuid() != 0 || !account)
        GTEST_SKIP() << "needs root and the engine's account firebird";
    const uid_t engine = account->pw_uid;
    const passwd* other = ::getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    const uid_t nobody = other->pw_uid;
    ASSERT_TRUE(Attach());
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    ASSERT_TRUE(Lost());
    for (int waited = 0; waited < 3000 && !QFile::exists(folder_ + "/fb_init"); waited += 20)
        QThread::msleep(20);
    const QByteArray folder = QFile::encodeName(folder_);
    struct stat made {};
    ASSERT_EQ(::stat(folder.constData(), &made), 0);
    ASSERT_EQ(made.st_uid, engine) << "the engine no longer gives the folder to its account";
    struct stat init {};
    ASSERT_EQ(::stat(QFile::encodeName(folder_ + "/fb_init").constData(), &init), 0);
    // What another account could place while the folder was the engine's.
    const QString planted = folder_ + "/fb_snap";
    QFile file(planted);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), nobody, nobody), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), folder_ + "/fb12_trace"));

    ASSERT_TRUE(WaitUntilAttached(5000)) << told_.join('\n').toStdString();
    struct stat taken {};
    ASSERT_EQ(::stat(folder.constData(), &taken), 0);
    EXPECT_EQ(taken.st_uid, 0u);
    EXPECT_EQ(taken.st_mode & 07777, 0700u);
    EXPECT_TRUE(QFile::exists(folder_ + "/fb_init"));
    struct stat owner {};
    EXPECT_FALSE(::lstat(QFile::encodeName(planted).constData(), &owner) == 0 &&
                 owner.st_uid == nobody)
        << "another account's file kept";
    struct stat link {};
    EXPECT_FALSE(::lstat(QFile::encodeName(folder_ + "/fb12_trace").constData(), &link) == 0 &&
                 S_ISLNK(link.st_mode))
        << "a link kept";
    EXPECT_FALSE(LockTable().isEmpty());
    // Watched as soundly as the first folder.
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    EXPECT_TRUE(Lost());
    EXPECT_EQ(told_.size(), 2) << told_.join('\n').toStdString();
}

// A folder at the path that this account cannot use: the engine would end the process at the
// detachment (its lock table removed by name there), so the attachment is stopped, not
// detached, the line says why, and the detachment comes once the folder can be used.
TEST_F(LockFolderGuardTest, AFolderThisAccountCannotUseIsToldAndTheDetachmentWaitsForIt) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder; run under another account";
    ASSERT_TRUE(Attach());
    ASSERT_TRUE(QDir().rename(folder_, folder_ + ".old"));
    ASSERT_TRUE(QDir().mkdir(folder_));
    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0500), 0);
    EXPECT_TRUE(Lost());
    ASSERT_EQ(told_.size(), 1);
    EXPECT_TRUE(told_[0].contains(LockFolderGuard::UnusableFolderText().section('%', 0, 0)))
        << told_[0].toStdString();
    QString error;
    EXPECT_FALSE(guard_.MayAttach(database_.Path(), error, [this] { Detach(); }));
    EXPECT_TRUE(IsAttached()) << "detached while the engine could not use the folder";

    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0700), 0);
    EXPECT_FALSE(Lost());
    EXPECT_FALSE(IsAttached());
    ASSERT_TRUE(WaitUntilAttached(5000)) << told_.join('\n').toStdString();
}

} // namespace
} // namespace tess
