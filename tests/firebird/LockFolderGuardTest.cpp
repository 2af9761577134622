// The lock folder guard across losses: each loss, whichever way it is found, is told, the
// attachments go, and the guard watches the folder it takes next as soundly as the first.
#include "common/firebird/LockFolderGuard.h"
#include "common/firebird/FirebirdEnvironment.h"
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

    // Another program attached to the database (isql of the machine), until `StopOther`.
    bool StartOther() {
        other_.setProgram(QStringLiteral("isql-fb"));
        other_.setArguments({QStringLiteral("-q")});
        other_.setProcessChannelMode(QProcess::MergedChannels);
        other_.start();
        if (!other_.waitForStarted(10000))
            return false;
        other_.write(QStringLiteral("connect '%1' user '%2' password '%3';\n"
                                    "select 'attached' from rdb$database;\n")
                         .arg(database_.Path(), test::TempFirebirdDatabase::User,
                              test::TempFirebirdDatabase::Password)
                         .toUtf8());
        QByteArray said;
        while (!said.contains("\nattached") && other_.waitForReadyRead(10000))
            said += other_.readAll();
        return said.contains("\nattached");
    }

    void StopOther() {
        if (other_.state() == QProcess::NotRunning)
            return;
        other_.write("quit;\n");
        other_.closeWriteChannel();
        if (!other_.waitForFinished(10000))
            other_.kill();
        other_.waitForFinished(10000);
    }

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
    QProcess other_;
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
    EXPECT_TRUE(error.contains(QString::number(other_.processId()))) << error.toStdString();
    EXPECT_FALSE(guard_.MayAttach(database_.Path(), error, {}));
    EXPECT_EQ(told_.size(), 2) << "the refusal told once";
    // A program that starts meanwhile knows nothing of the loss: the lock table the other holds
    // for the database, in no folder at the path, tells it.
    LockFolderGuard starting;
    QString refusal;
    EXPECT_FALSE(starting.MayAttach(database_.Path(), refusal, {}));
    EXPECT_TRUE(refusal.contains(QString::number(other_.processId()))) << refusal.toStdString();

    StopOther();
    ASSERT_TRUE(WaitUntilAttached(5000)) << told_.join('\n').toStdString();
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    EXPECT_TRUE(Lost());
    EXPECT_EQ(told_.size(), 3);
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
