// What another account may plant in a shared folder (the data folder, a registry folder, the
// runtime folder) under the name of a settings, lock, pid or log file: a link to a file of
// someone else, a dangling link, a named pipe, a link to /dev/zero, a folder, a hard link. None
// is followed, written through or waited on: each call comes back at once, refused.
// Each call runs in a child process, so that one that would wait forever or read without end
// is ended (and fails) instead of holding the test.
#include "common/platform/FileProblems.h"
#include "common/platform/IniFile.h"
#include "common/platform/LinkSafeFolder.h"
#include "common/platform/LogFile.h"
#include "common/platform/Registry.h"
#include "common/platform/SettingsFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using tess::FileDescriptor;
using tess::IniFile;
using tess::LinkSafeFolder;
using tess::LogFile;
using tess::SettingsFileLock;

namespace {

// As the programs must answer: a refusal takes no wait at all, so a second is ample even on a
// loaded machine; a call that waits on a pipe or reads /dev/zero never comes back.
constexpr auto AnswerBound = 1s;

const QByteArray VictimBytes = "root-only content\n";

QByteArray Name(const QString& path) {
    return QFile::encodeName(path);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `call` in a child process: its answer, or nothing when it did not answer within the
// bound (the child is then ended). The child cannot take more than a bounded amount of memory,
// so a read without end fails there rather than on the machine.
std::optional<bool> AnswerOf(const std::function<bool()>& call,
                             std::chrono::milliseconds bound = AnswerBound) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const rlimit memory{512L << 20, 512L << 20};
        ::setrlimit(RLIMIT_AS, &memory);
        ::alarm(30);
        bool answer = false;
        try {
            answer = call();
        } catch (...) {
            ::_exit(3);
        }
        const char byte = answer ? '1' : '0';
        (void)!::write(pipe[1], &byte, 1);
        ::_exit(0);
    }
    ::close(pipe[1]);
    pollfd waiting{pipe[0], POLLIN, 0};
    char byte = 0;
    const bool answered =
        ::poll(&waiting, 1, static_cast<int>(bound.count())) == 1 && ::read(pipe[0], &byte, 1) == 1;
    ::close(pipe[0]);
    if (!answered)
        ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (!answered)
        return std::nullopt;
    return byte == '1';
}

// A process that holds a lock on `path` (shared or exclusive) until it is ended, as `flock -s`
// run by another account would.
class LockHolder {
public:
    LockHolder(const QString& path, int operation) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            const int fd = ::open(Name(path).constData(), O_RDONLY | O_CLOEXEC);
            const bool locked = fd >= 0 && ::flock(fd, operation) == 0;
            const char byte = locked ? '1' : '0';
            (void)!::write(ready[1], &byte, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        held_ = ::read(ready[0], &byte, 1) == 1 && byte == '1';
        ::close(ready[0]);
    }
    ~LockHolder() { Release(); }
    bool Held() const { return held_; }
    void Release() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

// What standard error got while `call` ran.
std::string ErrorOutputOf(const std::function<void()>& call) {
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class SharedFolderGate : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Data()));
        ASSERT_TRUE(QDir().mkpath(Elsewhere()));
        QFile victim(Victim());
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write(VictimBytes);
        victim.close();
        ASSERT_EQ(::chmod(Name(Victim()).constData(), 0600), 0);
        // A hard link to a file of this account's is read and rewritten; one to another
        // account's file is what a planter could make.
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(Name(Victim()).constData(), 65534, 65534), 0);
    }

public:
    QString Data() const { return root_.filePath("data"); }
    QString Elsewhere() const { return root_.filePath("elsewhere"); }
    QString Victim() const { return Elsewhere() + "/victim"; }
    QString Dangling() const { return Elsewhere() + "/made-through-the-link"; }

protected:
    QTemporaryDir root_;
};

struct Plant {
    const char* kind;
    std::function<int(const SharedFolderGate&, const QString&)> make;
};

struct Call {
    const char* what;
    const char* name; // the file planted, in the data folder
    // True when the call refused (or failed without touching anything).
    std::function<bool(const QString& data)> refused;
};

} // namespace

TEST_F(SharedFolderGate, APlantedFileIsNeitherFollowedNorWaitedOn) {
    std::vector<Plant> plants = {
        {"link to another's file",
         [](const SharedFolderGate& t, const QString& at) {
             return ::symlink(Name(t.Victim()).constData(), Name(at).constData());
         }},
        {"dangling link",
         [](const SharedFolderGate& t, const QString& at) {
             return ::symlink(Name(t.Dangling()).constData(), Name(at).constData());
         }},
        {"named pipe", [](const SharedFolderGate&,
                          const QString& at) { return ::mkfifo(Name(at).constData(), 0666); }},
        {"link to /dev/zero",
         [](const SharedFolderGate&, const QString& at) {
             return ::symlink("/dev/zero", Name(at).constData());
         }},
        {"folder", [](const SharedFolderGate&,
                      const QString& at) { return ::mkdir(Name(at).constData(), 0777); }},
    };
    if (::geteuid() == 0)
        plants.push_back({"hard link to another account's file",
                          [](const SharedFolderGate& t, const QString& at) {
                              return ::link(Name(t.Victim()).constData(), Name(at).constData());
                          }});
    const std::vector<Call> calls = {
        {"settings read", "Tessaline.ini",
         [](const QString& data) { return !IniFile(data + "/Tessaline.ini").Load(); }},
        {"settings write", "Tessaline.ini",
         [](const QString& data) {
             IniFile ini(data + "/Tessaline.ini");
             ini.WriteString("Centralisation", "DatabaseSite", "ATTAQUE.FDB");
             return !ini.Save();
         }},
        {"settings lock", "Tessaline.ini.lock",
         [](const QString& data) { return !SettingsFileLock(data + "/Tessaline.ini").IsHeld(); }},
        {"registry root read", "machine.ini",
         [](const QString& data) {
             ::setenv("TESSALINE_REGISTRY_DIR", Name(data).constData(), 1);
             return !tess::Registry::IsReadable(tess::Registry::Root::Machine);
         }},
        {"pid file read", "4321.pid",
         [](const QString& data) { return !LinkSafeFolder(data).Read("4321.pid", 64); }},
        {"single-instance lock", "Service_Tessaline.lock",
         [](const QString& data) {
             return !LinkSafeFolder(data).Lock("Service_Tessaline.lock", 0ms).IsOpen();
         }},
        {"pid file write", "4321.pid",
         [](const QString& data) {
             return !LinkSafeFolder(data).CreateNew("4321.pid", 0600).IsOpen();
         }},
        {"log line", "Tessaline.log",
         [](const QString& data) { return !LogFile(data + "/Tessaline.log").Append("ligne"); }},
    };
    for (const Call& call : calls)
        for (const Plant& plant : plants) {
            SCOPED_TRACE(std::string(call.what) + " / " + plant.kind);
            const QString at = Data() + '/' + call.name;
            ASSERT_EQ(plant.make(*this, at), 0);
            struct stat before {};
            ASSERT_EQ(::stat(Name(Victim()).constData(), &before), 0);
            const QString data = Data();
            const std::optional<bool> refused = AnswerOf([&] { return call.refused(data); });
            EXPECT_TRUE(refused.has_value()) << "no answer within the bound";
            EXPECT_TRUE(refused.value_or(true));
            struct stat after {};
            ASSERT_EQ(::stat(Name(Victim()).constData(), &after), 0);
            EXPECT_EQ(ReadAll(Victim()), VictimBytes);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_FALSE(QFileInfo::exists(Dangling()));
            // What was planted stands as it was, and nothing was left beside it.
            struct stat planted {};
            EXPECT_EQ(::lstat(Name(at).constData(), &planted), 0);
            EXPECT_EQ(QDir(Data())
                          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                          .size(),
                      1);
            if (S_ISDIR(planted.st_mode))
                ASSERT_EQ(::rmdir(Name(at).constData()), 0);
            else
                ASSERT_EQ(::unlink(Name(at).constData()), 0);
        }
}

// The refusals are said in words, each its own.
TEST_F(SharedFolderGate, ARefusalSaysWhatStandsUnderTheName) {
    const LinkSafeFolder folder(Data());
    ASSERT_EQ(::mkfifo(Name(Data() + "/pipe").constData(), 0666), 0);
    ASSERT_EQ(::symlink("/dev/zero", Name(Data() + "/zero").constData()), 0);
    ASSERT_EQ(::mkdir(Name(Data() + "/folder").constData(), 0777), 0);
    const bool another = ::geteuid() == 0; // the victim is another account's
    ASSERT_EQ(::link(Name(Victim()).constData(), Name(Data() + "/hard").constData()), 0);
    QFile big(Data() + "/big");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(100, 'x'));
    big.close();
    std::vector<std::pair<const char*, int>> cases = {
        {"pipe", ENXIO}, {"zero", ELOOP}, {"folder", EISDIR}, {"big", EFBIG}, {"missing", ENOENT},
    };
    if (another)
        cases.push_back({"hard", EMLINK});
    QSet<QString> reasons;
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_FALSE(folder.Read(name, 64));
        EXPECT_EQ(errno, error);
        reasons.insert(LinkSafeFolder::Reason(error));
    }
    EXPECT_EQ(reasons.size(), static_cast<qsizetype>(cases.size()));
    const QString pipe = Data() + "/pipe";
    EXPECT_EQ(AnswerOf([&] {
                  IniFile ini(pipe);
                  return !ini.Load() && ini.Problem() == LinkSafeFolder::Reason(ENXIO);
              }),
              std::optional<bool>(true));
}

// Any account that may read the log may hold its lock (flock -s): the lines go in all the same
// without waiting for it, and the log keeps its bound: past twice the bound it is turned over
// without the lock. No line is lost at the turn-over.
TEST_F(SharedFolderGate, ALogHeldByAnotherProcessKeepsItsBound) {
    const QString path = Data() + "/Tessaline.log";
    constexpr qint64 Limit = 200;
    const QDateTime when(QDate(2026, 12, 15), QTime(10, 0));
    const LogFile log(path, Limit);
    ASSERT_TRUE(log.Append("avant", when));
    LockHolder holder(path, LOCK_SH);
    ASSERT_TRUE(holder.Held());
    const qint64 lineSize = LogFile::FormatLine("pendant 00", when).size();
    // Enough to go past twice the bound once, not to turn the log over a second time.
    const int lines = static_cast<int>(2 * Limit / lineSize) + 2;
    for (int i = 0; i < lines; ++i) {
        const std::optional<bool> written = AnswerOf([&] {
            return log.Append(QStringLiteral("pendant %1").arg(i, 2, 10, QChar('0')), when);
        });
        ASSERT_TRUE(written.has_value()) << "the line waited for the lock";
        EXPECT_TRUE(*written);
        EXPECT_LE(QFileInfo(path).size(), 2 * Limit);
    }
    ASSERT_TRUE(QFileInfo::exists(LogFile::PreviousPath(path))) << "not turned over";
    EXPECT_LE(QFileInfo(LogFile::PreviousPath(path)).size(), 2 * Limit);
    EXPECT_GT(QFileInfo(LogFile::PreviousPath(path)).size(), Limit);
    const QByteArray all = ReadAll(LogFile::PreviousPath(path)) + ReadAll(path);
    EXPECT_EQ(all.count("pendant"), lines);
    EXPECT_EQ(all.count("avant"), 1);
    // The new log's lock is not the one held: the turn-over at the bound is back.
    holder.Release();
    for (int i = 0; i < lines; ++i) {
        ASSERT_TRUE(log.Append(QStringLiteral("après %1").arg(i, 2, 10, QChar('0')), when));
        EXPECT_LE(QFileInfo(path).size(), Limit);
    }
}

// A settings lock kept by another process is given up at its deadline, which is said; the write
// is made all the same (atomic, only a concurrent change may be lost).
TEST_F(SharedFolderGate, ASettingsLockHeldElsewhereIsGivenUpAtItsDeadline) {
    const QString settings = Data() + "/Tessaline.ini";
    QFile(SettingsFileLock::LockPath(settings)).open(QIODevice::WriteOnly);
    LockHolder holder(SettingsFileLock::LockPath(settings), LOCK_EX);
    ASSERT_TRUE(holder.Held());
    const std::optional<bool> gaveUp = AnswerOf([&] {
        const SettingsFileLock lock(settings, 100ms);
        return !lock.IsHeld() && lock.Error() == ETIMEDOUT;
    });
    ASSERT_TRUE(gaveUp.has_value()) << "the lock was waited for past its deadline";
    EXPECT_TRUE(*gaveUp);
    const std::string told = ErrorOutputOf([&] {
        EXPECT_TRUE(IniFile::Update(settings, [](IniFile& ini) {
            ini.WriteString("Centralisation", "DatabaseSite", "S1.FDB");
        }));
    });
    EXPECT_EQ(Count(told, Name(SettingsFileLock::LockPath(settings)).toStdString()), 1) << told;
    IniFile written(settings);
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.ReadString("Centralisation", "DatabaseSite"), "S1.FDB");
    holder.Release();
    EXPECT_TRUE(SettingsFileLock(settings, 0ms).IsHeld());
}

// A folder at the previous log's name keeps the log from being renamed: it starts again in its
// place, within its bound, and that is told once.
TEST_F(SharedFolderGate, AFolderAtThePreviousNameKeepsTheBound) {
    const QString path = Data() + "/Tessaline.log";
    ASSERT_TRUE(QDir().mkpath(LogFile::PreviousPath(path) + "/inside"));
    constexpr qint64 Limit = 500;
    const LogFile log(path, Limit);
    const std::string told = ErrorOutputOf([&] {
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(log.Append(QStringLiteral("ligne %1").arg(i)));
            ASSERT_LE(QFileInfo(path).size(), Limit);
        }
    });
    EXPECT_TRUE(ReadAll(path).contains("ligne 99"));
    EXPECT_EQ(Count(told, Name(LogFile::PreviousPath(path)).toStdString()), 1) << told;
}

// A log that cannot be written (another account's file under its name, a folder) is told once
// while it lasts, and again when it comes back after lines went in.
TEST_F(SharedFolderGate, ALogThatCannotBeWrittenIsToldOnce) {
    const QString path = Data() + "/Tessaline.log";
    ASSERT_TRUE(QDir().mkpath(path));
    const LogFile log(path);
    std::string told = ErrorOutputOf([&] {
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(log.Append("ligne"));
    });
    EXPECT_EQ(Count(told, "Journal non écrit : " + Name(path).toStdString()), 1) << told;
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(log.Append("ligne"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    told = ErrorOutputOf([&] { EXPECT_FALSE(log.Append("ligne")); });
    EXPECT_EQ(Count(told, "Journal non écrit"), 1) << told;
    if (::geteuid() != 0)
        return;
    // Another account's file under the log's name, which the program's account may not write.
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(log.Append("ligne de root"));
    ASSERT_EQ(::chmod(Name(root_.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(Name(Data()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(Name(path).constData(), 0644), 0);
    told = ErrorOutputOf([&] {
        EXPECT_EQ(AnswerOf([&] {
                      constexpr uid_t Nobody = 65534;
                      if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                          return false;
                      bool none = true;
                      for (int i = 0; i < 3; ++i)
                          none = !log.Append("ligne") && none;
                      return none;
                  }),
                  std::optional<bool>(true));
    });
    EXPECT_EQ(Count(told, "Journal non écrit : " + Name(path).toStdString()), 1) << told;
}

namespace {

constexpr uid_t NobodyUid = 65534;
constexpr gid_t NogroupGid = 65534;
// A member of the folder's group that is neither its owner nor root (no account by that number
// is needed to run as it).
constexpr uid_t MemberUid = 64999;

// Runs `call` as `uid` with the group nogroup, in a child process.
std::optional<bool> AnswerAs(uid_t uid, const std::function<bool()>& call) {
    return AnswerOf([&] {
        const gid_t groups[] = {NogroupGid};
        if (::setgroups(1, groups) != 0 || ::setgid(NogroupGid) != 0 || ::setuid(uid) != 0)
            return false;
        return call();
    });
}

void Plant(const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chown(Name(path).constData(), owner, NogroupGid), 0);
    ASSERT_EQ(::chmod(Name(path).constData(), mode), 0);
}

} // namespace

// A log and a settings file another account planted in a folder its group may write (2770)
// are neither written nor rewritten, and that is told with the reason; the files stay the
// planter's, as they were.
TEST_F(SharedFolderGate, AnotherAccountsFileIsNeitherWrittenNorRewritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes files of other accounts";
    ASSERT_EQ(::chmod(Name(root_.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(Name(Data()).constData(), 0, NogroupGid), 0);
    ASSERT_EQ(::chmod(Name(Data()).constData(), 02770), 0);
    const QString log = Data() + "/Tessaline.log";
    const QString settings = Data() + "/Tessaline.ini";
    const QByteArray planted = "[Centralisation]\r\nDatabaseSite=PLANTE.FDB\r\n";
    Plant(log, "ligne plantée\r\n", NobodyUid, 0666);
    Plant(settings, planted, NobodyUid, 0666);
    const std::string told = ErrorOutputOf([&] {
        EXPECT_FALSE(LogFile(log).Append("ligne de root"));
        IniFile ini(settings);
        EXPECT_TRUE(ini.Load()) << "a member's settings file is read";
        ini.WriteString("Centralisation", "DatabaseSite", "S1.FDB");
        EXPECT_FALSE(ini.Save());
    });
    const std::string reason = LinkSafeFolder::Reason(EPERM).toStdString();
    EXPECT_EQ(Count(told, "Journal non écrit : " + Name(log).toStdString() + " : " + reason), 1)
        << told;
    EXPECT_EQ(Count(told, "Fichier de réglages non écrit : " + Name(settings).toStdString() +
                              " : " + reason),
              1)
        << told;
    EXPECT_EQ(ReadAll(log), "ligne plantée\r\n");
    EXPECT_EQ(ReadAll(settings), planted);
    for (const QString& path : {log, settings}) {
        struct stat st {};
        ASSERT_EQ(::lstat(Name(path).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, NobodyUid);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
    }
}

// In the folder of the service's account (2770, its group the members'), the account's log is
// written by a member and by root; a member's own log there is written by nobody else.
TEST_F(SharedFolderGate, TheFolderOwnersLogIsWrittenByItsMembers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes files of other accounts";
    ASSERT_EQ(::chmod(Name(root_.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(Name(Data()).constData(), NobodyUid, NogroupGid), 0);
    ASSERT_EQ(::chmod(Name(Data()).constData(), 02770), 0);
    const QString path = Data() + "/Tessaline.log";
    Plant(path, "", NobodyUid, 0660);
    const LogFile log(path);
    EXPECT_EQ(AnswerAs(MemberUid, [&] { return log.Append("ligne du membre"); }),
              std::optional<bool>(true));
    EXPECT_TRUE(log.Append("ligne de root"));
    EXPECT_EQ(AnswerAs(NobodyUid, [&] { return log.Append("ligne du service"); }),
              std::optional<bool>(true));
    EXPECT_EQ(ReadAll(path).count("ligne"), 3);
    // A member's log of the folder's group is the group's: the folder's owner writes it as the
    // members do; root, who is no member, does not. Once it is of another group, only its
    // owner's.
    const QString members = Data() + "/Membre.log";
    Plant(members, "", MemberUid, 0660);
    EXPECT_EQ(AnswerAs(NobodyUid, [&] { return LogFile(members).Append("ligne du service"); }),
              std::optional<bool>(true));
    ErrorOutputOf([&] { EXPECT_FALSE(LogFile(members).Append("ligne de root")); });
    EXPECT_EQ(ReadAll(members).count("ligne"), 1);
    ASSERT_EQ(::chown(Name(members).constData(), MemberUid, 0), 0);
    ErrorOutputOf([&] {
        EXPECT_EQ(AnswerAs(NobodyUid, [&] { return !LogFile(members).Append("autre"); }),
                  std::optional<bool>(true));
    });
    EXPECT_EQ(ReadAll(members).count("ligne"), 1);
    EXPECT_FALSE(ReadAll(members).contains("autre"));
}

// Tessaline.ini in the folder of the service's account (2770, its group the members'): a rewrite
// by rename gives the file to its writer, but whoever of the group wrote it last, it stays the
// group's, read and written by it (0660, as the logs there), so that the next member and the
// service go on rewriting it. An earlier 0644 file of the service's is given to the group so.
TEST_F(SharedFolderGate, TheSharedSettingsFileStaysTheGroupsWhoeverRewritesIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes files of other accounts";
    ASSERT_EQ(::chmod(Name(root_.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(Name(Data()).constData(), NobodyUid, NogroupGid), 0);
    ASSERT_EQ(::chmod(Name(Data()).constData(), 02770), 0);
    const QString settings = Data() + "/Tessaline.ini";
    Plant(settings, "[Centralisation]\r\nStrLangue=\r\n", NobodyUid, 0644);
    const auto write = [&](const char* code) {
        return IniFile::Update(settings, [code](IniFile& ini) {
            ini.WriteString("Centralisation", "StrLangue", QString::fromLatin1(code));
        });
    };
    const struct Writer {
        uid_t uid;
        const char* code;
    } writers[] = {{MemberUid, "ESP"}, {NobodyUid, "FR"}, {MemberUid, "ESP"}};
    for (const Writer& writer : writers) {
        ASSERT_EQ(AnswerAs(writer.uid, [&] { return write(writer.code); }),
                  std::optional<bool>(true))
            << writer.uid;
        struct stat st {};
        ASSERT_EQ(::lstat(Name(settings).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, writer.uid);
        EXPECT_EQ(st.st_gid, NogroupGid) << writer.uid;
        EXPECT_EQ(st.st_mode & 07777, 0660u) << writer.uid;
        IniFile ini(settings);
        ASSERT_TRUE(ini.Load());
        EXPECT_EQ(ini.ReadString("Centralisation", "StrLangue"), QString::fromLatin1(writer.code));
    }
}

// A rewrite never leaves the new file writable by other accounts, whatever the old one's mode.
TEST_F(SharedFolderGate, ARewriteTakesAwayOtherAccountsWrite) {
    const QString settings = Data() + "/Tessaline.ini";
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(Name(settings).constData(), 0666), 0);
    IniFile ini(settings);
    ini.WriteString("Centralisation", "DatabaseSite", "S1.FDB");
    ASSERT_TRUE(ini.Save());
    struct stat st {};
    ASSERT_EQ(::lstat(Name(settings).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    ASSERT_TRUE(LinkSafeFolder(Data()).Rewrite("new", "x", 0666));
    ASSERT_EQ(::lstat(Name(Data() + "/new").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
}

// A settings file of this account's (or root's) that has another name (a member linked it) is
// read and rewritten by a rename: the other name keeps the old bytes. A hard link to another
// account's file stays refused.
TEST_F(SharedFolderGate, AnOwnHardLinkedSettingsFileIsReadAndRewritten) {
    const QString settings = Data() + "/Tessaline.ini";
    const QString alias = Data() + "/copie.ini";
    const QByteArray old = "[Centralisation]\r\nDatabaseSite=S1.FDB\r\n";
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    ASSERT_EQ(::link(Name(settings).constData(), Name(alias).constData()), 0);
    IniFile ini(settings);
    ASSERT_TRUE(ini.Load()) << ini.Problem().toStdString();
    EXPECT_EQ(ini.ReadString("Centralisation", "DatabaseSite"), "S1.FDB");
    EXPECT_TRUE(IniFile::Update(settings, [](IniFile& ini) {
        ini.WriteString("Centralisation", "DatabaseSite", "S2.FDB");
    }));
    IniFile written(settings);
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.ReadString("Centralisation", "DatabaseSite"), "S2.FDB");
    EXPECT_EQ(ReadAll(alias), old);
    struct stat st {};
    ASSERT_EQ(::lstat(Name(settings).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    // A log is appended to in place: one with another name stays refused.
    ASSERT_EQ(::link(Name(settings).constData(), Name(Data() + "/Tessaline.log").constData()), 0);
    ErrorOutputOf([&] { EXPECT_FALSE(LogFile(Data() + "/Tessaline.log").Append("ligne")); });

    if (::geteuid() != 0)
        return;
    ASSERT_EQ(::chown(Name(settings).constData(), NobodyUid, NogroupGid), 0);
    const QByteArray others = ReadAll(settings);
    ErrorOutputOf([&] {
        IniFile foreign(settings);
        EXPECT_FALSE(foreign.Load());
        EXPECT_EQ(foreign.Problem(), LinkSafeFolder::Reason(EMLINK));
        EXPECT_FALSE(IniFile::Update(settings, [](IniFile& ini) {
            ini.WriteString("Centralisation", "DatabaseSite", "S3.FDB");
        }));
    });
    EXPECT_EQ(ReadAll(settings), others);
}
