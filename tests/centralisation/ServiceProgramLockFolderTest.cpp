// The ServiceTessaline program itself, its Firebird lock folder lost in each way while ten
// controllers send: every loss told in its log, no acknowledged event lost or stored twice, the
// site file clean, and the program still running.
#include "common/firebird/LockFolderGuard.h"
#include "common/firebird/LockFolderWatch.h"
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/AttachedIsql.h"
#include "tests/support/DatabaseShutdown.h"
#include "tests/support/ProgramPort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess::test {
namespace {

// Runs the service as a child process on the fixture's site database, with a data folder and a
// Firebird lock folder of its own, and spoils that lock folder from outside. Each run goes the
// same way: start the program, start the controllers, wait for lines in the program's log and for
// acknowledgements, end it with SIGTERM, then count the stored rows. The site connection of this
// process stays closed while the program runs and is opened only between runs. The log and the
// list of controllers add up over a run, so a test with several cases empties both, and the event
// table, before the next one.
class ServiceProgramLockFolderTest : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before the site is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(public_.isValid());
        dataFolder_ = public_.path() + "/Documents/Korval/Tessaline/";
        ASSERT_TRUE(QDir().mkpath(dataFolder_));
        lockFolder_ = dataFolder_ + "firebird-lock";
        // The controllers' port reaches the program through the database, so it must be written
        // before StartProgram. StartLoad gives the same port to the controllers. The command and
        // event ports go on the command line instead.
        port_ = ProgramPort();
        ASSERT_TRUE(site_.Exec("UPDATE CONNEXION SET MONIT_PORT = ?", {QString::number(port_)}));
        // One row for each number that StartLoad gives a controller. MATCHING makes it an update
        // where the number is already there, so no number is entered twice.
        for (int n = 1; n <= Controllers; ++n)
            ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                                   "VALUES (?, '127.0.0.1') MATCHING (NUM_CENT)",
                                   {n}));
        ASSERT_TRUE(QFile::copy(DataFolder() + "Tessaline.ini", dataFolder_ + "Tessaline.ini"));
        // Nothing of this process stays attached to the site while the program runs: it works
        // through a lock folder of its own.
        site_.Connection().close();
    }

    // A failed ASSERT leaves a test before its SIGTERM, with the program still running. It is
    // killed and waited for here, before the base fixture takes down what the program works on.
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(10000);
        }
        LoadFixture::TearDown();
    }

    void StartProgram() {
        // The program inherits this process's environment except for three variables. PUBLIC leads
        // it to the data folder filled in SetUp. The lock folder is only named, not made: SetUp
        // creates its parent alone, so a test may put a folder of its own there before the start.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PUBLIC", public_.path());
        environment.insert("FIREBIRD_LOCK", lockFolder_);
        environment.insert("FIREBIRD_TMP", lockFolder_);
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(SERVICE_PROGRAM, {"--command-address", "127.0.0.1", "--command-port",
                                         QString::number(ProgramPort()), "--event-port",
                                         QString::number(ProgramPort()), "--language-file",
                                         languageFolder_.filePath("Tessaline.ini")});
        // This tells only that the process runs, not that it listens yet. StartLoad may still
        // follow at once, because the controllers try again after a failed connection.
        ASSERT_TRUE(program_.waitForStarted());
    }

    QStringList ProgramLog() const { return LogTextsOf(dataFolder_); }

    // Counts lines, not occurrences, over the whole log of the run. A caller waiting for a new
    // line must compare with a count taken earlier, or start from a removed log.
    int Containing(const QString& words) const {
        int count = 0;
        for (const QString& line : ProgramLog())
            count += line.contains(words) ? 1 : 0;
        return count;
    }

    // Adds to the controllers already in the list, so the list must be emptied between runs:
    // TotalAcknowledged and AllDone would otherwise take in those of the run before. All are built
    // before the first one starts.
    void StartLoad(int events) {
        ResendingController::Options options;
        options.events = events;
        options.gapMs = 20;
        const quint16 port = port_;
        for (int n = 1; n <= Controllers; ++n)
            load_.push_back(std::make_unique<ResendingController>(
                n, [port] { return port; }, MixedFrame, options, 1000u + n));
        for (auto& controller : load_)
            controller->Start();
    }

    int Busy() const {
        int busy = 0;
        for (const auto& controller : load_)
            busy += controller->busy;
        return busy;
    }

    // Another program attached to the site through the program's lock folder.
    void StartOther() {
        // The same folder as in StartProgram, so that both engines meet in one lock table. With
        // another folder this program would not be a holder of the table the service lost.
        QProcessEnvironment environment;
        environment.insert("FIREBIRD_LOCK", lockFolder_);
        environment.insert("FIREBIRD_TMP", lockFolder_);
        ASSERT_TRUE(other_.Attach(site_.Location() + site_.FileName(), TempSiteDatabase::User,
                                  TempSiteDatabase::Password, environment));
    }

    // Declared before the two processes, so destroyed after them: the folder outlives whatever
    // still works in it.
    QTemporaryDir public_;
    QString dataFolder_;
    QString lockFolder_;
    quint16 port_ = 0;
    QProcess program_;
    AttachedIsql other_;
};

TEST_F(ServiceProgramLockFolderTest, EachLossIsToldAndNothingAcknowledgedIsLost) {
    constexpr int Events = 60;
    const auto removeFolder = [&] { ASSERT_TRUE(QDir(lockFolder_).removeRecursively()); };
    // Takes away the names of the lock files and leaves the folder standing. An engine that has
    // them open keeps working on the unlinked files, which no later process can reach by name.
    const auto removeLockTable = [&] {
        for (const QString& file : QDir(lockFolder_).entryList({"fb_lock_*"}, QDir::Files))
            ASSERT_TRUE(QFile::remove(lockFolder_ + '/' + file));
    };
    // Keeps the words before the first placeholder, since the rest of the logged line varies: a
    // text such as "Folder %1 lost" would be searched for as "Folder ".
    const QString lost = LockFolderWatch::LostText().section('%', 0, 0);
    const QString held = LockFolderGuard::HeldText().section('%', 0, 0);
    struct Case {
        const char* name;
        // The losses in turn, each after the program was told the one before and went on.
        std::vector<std::function<void()>> losses;
        // The exact number of loss lines expected in the log at the end, so a loss told twice
        // fails as well as one not told. With -1 the number is not checked, because the repeated
        // removals do not make a known number of losses.
        int told;
    };
    const std::vector<Case> cases = {
        {"lock table removed, then the folder", {removeLockTable, removeFolder}, 2},
        {"moved away and back, then removed",
         {[&] {
              ASSERT_TRUE(QDir().rename(lockFolder_, lockFolder_ + ".old"));
              // Back before the next attempt (2 s), the folder the engine made anew gone.
              QThread::msleep(1200);
              QDir(lockFolder_).removeRecursively();
              ASSERT_TRUE(QDir().rename(lockFolder_ + ".old", lockFolder_));
          },
          removeFolder},
         2},
        {"another program attached across the removal",
         {[&] {
              // Attached before the removal, so that this program holds the lock table being lost.
              // Attached afterwards, it would open a new one and hold nothing back.
              StartOther();
              removeFolder();
              ASSERT_TRUE(WaitFor([&] { return Containing(held) > 0; }, 15000));
              // Longer than the 2 s between attempts, so at least one more attempt meets the
              // holder after the first line about it.
              QThread::msleep(3000);
              ASSERT_TRUE(other_.Quit());
          },
          removeFolder},
         2},
        {"removed again and again, attachments included",
         {[&] {
             // For 8 s the folder is removed about every 37 ms, some 216 times at most, so a
             // removal can fall at any step of an attachment. The condition that is never true
             // just makes WaitFor use up its time. The removal's result is not checked, as the
             // program may be making files there at the same moment.
             QElapsedTimer running;
             running.start();
             while (running.elapsed() < 8000) {
                 QDir(lockFolder_).removeRecursively();
                 WaitFor([] { return false; }, 37);
             }
         }},
         -1},
        {"another account's folder",
         {[&] {
             const passwd* account = ::getpwnam("nobody");
             ASSERT_NE(account, nullptr);
             // getpwnam returns a pointer to storage that a later call may overwrite, so the entry
             // is copied. Only its two numbers are used: the strings in the copy still point into
             // that storage.
             const passwd nobody = *account;
             removeFolder();
             ASSERT_TRUE(QDir().mkdir(lockFolder_));
             ASSERT_EQ(
                 ::chown(QFile::encodeName(lockFolder_).constData(), nobody.pw_uid, nobody.pw_gid),
                 0);
             // The folder stays until the program has refused it. Removed earlier, it might never
             // be judged, and the case would be no more than a plain removal.
             const QString refused = LockFolderGuard::RefusedText().section('%', 0, 0);
             ASSERT_TRUE(WaitFor([&] { return Containing(refused) > 0; }, 15000));
             ASSERT_TRUE(QDir(lockFolder_).removeRecursively());
         }},
         1},
        {"replaced by a folder of root's, 0700",
         {[&] {
             ASSERT_TRUE(QDir().rename(lockFolder_, lockFolder_ + ".old"));
             ASSERT_TRUE(QDir().mkdir(lockFolder_));
             // mkdir's mode is cut by the umask, so the exact mode is set afterwards. This folder
             // passes the checks, and the case has nothing to put right before the program can
             // attach again.
             ASSERT_EQ(::chmod(QFile::encodeName(lockFolder_).constData(), 0700), 0);
         }},
         1},
        {"remade by an administrator's isql-fb, attached meanwhile",
         {[&] {
             // As root the engine makes the folder for its own account, and isql's lock table
             // in it is that account's: the service takes the folder back only once isql let
             // its table go, and never uses it.
             ASSERT_TRUE(QDir().rename(lockFolder_, lockFolder_ + ".old"));
             StartOther();
             QThread::msleep(3000);
             ASSERT_TRUE(other_.Quit());
         }},
         1},
    };
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for another account's folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        StartProgram();
        StartLoad(Events);
        // With ten controllers this is 30 of the 600 events: the load is under way and most of it
        // is still to be sent across the losses.
        ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 3; }, 40000));
        std::vector<qint64> toldAfter;
        int losses = 0;
        for (const auto& lose : c.losses) {
            // Both counts are taken before the loss, because the loss functions may wait for
            // seconds and the line can be written before they return.
            const int before = Containing(lost);
            const int acknowledged = TotalAcknowledged();
            const qint64 at = clock.elapsed();
            lose();
            ++losses;
            ASSERT_TRUE(WaitFor([&] { return Containing(lost) > before; }, 15000))
                << ProgramLog().join('\n').toStdString();
            // Measured from before the loss function was called, so its own waits are included:
            // the repeated removals cannot show less than 8000 ms.
            toldAfter.push_back(clock.elapsed() - at);
            // Six more acknowledgements show that the program went on. Near the end there may not
            // be six left: from 597 of 600 the count can never pass 602, so AllDone is accepted
            // too.
            ASSERT_TRUE(
                WaitFor([&] { return TotalAcknowledged() > acknowledged + 5 || AllDone(); }, 30000))
                << ProgramLog().join('\n').toStdString();
        }
        ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 90000))
            << TotalAcknowledged() << '\n'
            << ProgramLog().join('\n').toStdString();
        EXPECT_EQ(program_.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
        ASSERT_TRUE(program_.waitForFinished(20000));
        // A normal exit with code 0 means the program handled SIGTERM and ended by itself. A
        // process killed by the signal would be reported as a crash.
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.exitCode(), 0);

        // Only once the program has ended: this process works through another lock folder, and two
        // lock tables must not share the file. The counts are kept in variables so that the
        // connection can be closed again before the validation.
        ASSERT_TRUE(site_.Connection().open());
        const int rows = FrameRows();
        const int distinct = DistinctFrameRows();
        site_.Connection().close();
        QString report;
        const bool clean = DatabaseShutdown::Validate(site_.Location() + site_.FileName(), report);
        EXPECT_TRUE(clean) << report.toStdString();
        // The two counts tell the failures apart: 599 distinct rows mean a lost event, while 601
        // rows with 600 distinct mean one stored twice.
        EXPECT_EQ(distinct, Controllers * Events);
        EXPECT_EQ(rows, Controllers * Events);
        if (c.told > 0)
            EXPECT_EQ(Containing(lost), c.told) << ProgramLog().join('\n').toStdString();
        std::cout << "[figures] " << c.name << ": told " << Containing(lost) << " of " << losses
                  << " provoked, first line after";
        for (qint64 ms : toldAfter)
            std::cout << ' ' << ms << " ms";
        std::cout << "; held lines " << Containing(held) << "; BUSY " << Busy() << "; acknowledged "
                  << TotalAcknowledged() << ", stored " << rows << " (distinct " << distinct
                  << "); validation " << (clean ? "clean" : "FAILED") << "; exit "
                  << program_.exitCode() << std::endl;

        // The next case from an empty table and log.
        ASSERT_TRUE(site_.Connection().open());
        ASSERT_TRUE(site_.Exec("DELETE FROM T_EVENEMENTS_EVEN"));
        site_.Connection().close();
        load_.clear();
        QFile::remove(dataFolder_ + "Tessaline.log");
        // A rename does not replace an existing folder, so a leftover would make the next case's
        // move fail. The lock folder itself stays as the case left it.
        QDir(lockFolder_ + ".old").removeRecursively();
    }
}

// A lock folder refused at the program's start (another account's, a link, one every account may
// write) is judged again at each attempt of the start sequence, the engine never called
// meanwhile: the program does not end, the controllers are kept waiting, and once the folder is
// right the program attaches and stores every event without a restart, and still stops on
// SIGTERM (its own handlers put back after the client's late set-up).
TEST_F(ServiceProgramLockFolderTest, AFolderRefusedAtTheStartIsTakenOnceItIsRight) {
    constexpr int Events = 20;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for another account's folder";
    const passwd* account = ::getpwnam("nobody");
    ASSERT_NE(account, nullptr);
    const passwd nobody = *account;
    const QString target = public_.path() + "/elsewhere";
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"another account's folder",
         [&] {
             ASSERT_TRUE(QDir().mkdir(lockFolder_));
             // The mode is the one accepted for a folder of root's, so the owner alone is the
             // ground for refusal.
             ASSERT_EQ(::chmod(QFile::encodeName(lockFolder_).constData(), 0700), 0);
             ASSERT_EQ(
                 ::chown(QFile::encodeName(lockFolder_).constData(), nobody.pw_uid, nobody.pw_gid),
                 0);
         }},
        {"a link to a folder of root's, 0700",
         [&] {
             ASSERT_TRUE(QDir().mkdir(target));
             ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
             // The target has the right owner and mode, so what is refused is the link itself.
             ASSERT_TRUE(QFile::link(target, lockFolder_));
         }},
        {"a folder every account may write",
         [&] {
             ASSERT_TRUE(QDir().mkdir(lockFolder_));
             ASSERT_EQ(::chmod(QFile::encodeName(lockFolder_).constData(), 0777), 0);
         }},
    };
    const QString refused = LockFolderGuard::RefusedText().section('%', 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link goes first: removeRecursively on a link would empty its target and not remove
        // the link. Whichever removal does not fit what is there simply fails, so the results are
        // not checked. Each case then finds the path free for its mkdir or link.
        QFile::remove(lockFolder_);
        QDir(lockFolder_).removeRecursively();
        QDir(target).removeRecursively();
        c.spoil();
        StartProgram();
        StartLoad(Events);
        ASSERT_TRUE(WaitFor([&] { return Containing(refused) > 0; }, 30000))
            << ProgramLog().join('\n').toStdString();
        // Several attempts of the start sequence (one each 2 s) meet the folder still refused.
        WaitFor([] { return false; }, 5000);
        ASSERT_EQ(program_.state(), QProcess::Running);
        // Nothing can be stored while the program is not attached, so an acknowledgement here
        // would stand for a lost event.
        EXPECT_EQ(TotalAcknowledged(), 0);

        QElapsedTimer sinceRight;
        sinceRight.start();
        // Putting it right means leaving the path empty: no good folder is supplied, and the
        // program has to go on from there. A link is removed as a file, so that its target is not
        // touched.
        if (QFileInfo(lockFolder_).isSymLink())
            ASSERT_TRUE(QFile::remove(lockFolder_));
        else
            ASSERT_TRUE(QDir(lockFolder_).removeRecursively());
        ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() > 0; }, 30000))
            << ProgramLog().join('\n').toStdString();
        // Includes the wait for the next attempt of the start sequence. It is printed as a figure
        // and not checked.
        const qint64 firstStored = sinceRight.elapsed();
        ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 90000))
            << TotalAcknowledged() << '\n'
            << ProgramLog().join('\n').toStdString();
        EXPECT_EQ(program_.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
        ASSERT_TRUE(program_.waitForFinished(20000)) << "SIGTERM did not stop the program";
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.exitCode(), 0);
        // Told once for the refusals alike, at the start and in the start sequence's line.
        EXPECT_LE(Containing(refused), 2) << ProgramLog().join('\n').toStdString();
        ASSERT_TRUE(site_.Connection().open());
        EXPECT_EQ(DistinctFrameRows(), Controllers * Events);
        EXPECT_EQ(FrameRows(), Controllers * Events);
        ASSERT_TRUE(site_.Exec("DELETE FROM T_EVENEMENTS_EVEN"));
        site_.Connection().close();
        std::cout << "[figures] refused at the start, " << c.name << ": first event stored "
                  << firstStored << " ms after the folder was put right" << std::endl;
        load_.clear();
        QFile::remove(dataFolder_ + "Tessaline.log");
    }
}

// A program that only holds a shared `flock` on the site's file (as a member of the file's group
// may, with read access alone) is no engine working beside the program's lock table: the
// program attaches and stores every event, and tells no holder.
TEST_F(ServiceProgramLockFolderTest, ALockOnTheSiteFileAloneKeepsNothingOut) {
    constexpr int Events = 20;
    const QString site = site_.Location() + site_.FileName();
    QProcess locker;
    // With -o, flock closes the locked file before it runs sleep, so the lock belongs to flock's
    // own process, whose id is compared below. The 120 s outlast the 60 s allowed for the events.
    locker.start(QStringLiteral("flock"), {QStringLiteral("-o"), QStringLiteral("-s"), site,
                                           QStringLiteral("sleep"), QStringLiteral("120")});
    ASSERT_TRUE(locker.waitForStarted(5000));
    const QByteArray file = QFile::encodeName(site);
    struct stat info {};
    ASSERT_EQ(::stat(file.constData(), &info), 0);
    // A started process may not have its lock yet. The program is started only once the lock is
    // seen, matched by inode and process so that another lock is not taken for it.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const LockFolderWatch::HeldLock& lock : LockFolderWatch::HeldLocks())
                if (lock.inode == info.st_ino && lock.pid == locker.processId())
                    return true;
            return false;
        },
        5000));
    StartProgram();
    StartLoad(Events);
    // Kept in a variable and not asserted, so that on a timeout the holder lines are still checked
    // and both processes are still stopped.
    const bool done = WaitFor([&] { return AllDone(); }, 60000);
    const QString held = LockFolderGuard::HeldText().section('%', 0, 0);
    EXPECT_TRUE(done) << TotalAcknowledged() << '\n' << ProgramLog().join('\n').toStdString();
    EXPECT_EQ(Containing(held), 0) << ProgramLog().join('\n').toStdString();
    EXPECT_EQ(program_.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    ASSERT_TRUE(program_.waitForFinished(20000));
    // Ending flock releases the lock even if sleep goes on, since sleep did not inherit the locked
    // file.
    locker.kill();
    locker.waitForFinished(5000);
    ASSERT_TRUE(site_.Connection().open());
    EXPECT_EQ(DistinctFrameRows(), Controllers * Events);
    site_.Connection().close();
    std::cout << "[figures] a lock on the site file alone: acknowledged " << TotalAcknowledged()
              << ", held lines " << Containing(held) << std::endl;
}

} // namespace
} // namespace tess::test
