#include "common/platform/LinkSafeFolder.h"
#include "common/platform/LogFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using tess::LinkSafeFolder;
using tess::LogFile;

namespace {

const QByteArray VictimBytes = "root-only content\n";

QByteArray Name(const QString& path) {
    return QFile::encodeName(path);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(Name(path).constData(), mode), 0);
}

struct stat LinkStat(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(Name(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// A data folder with a victim file beside it, outside the folder.
class LinkSafeWrites : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Data()));
        ASSERT_TRUE(QDir().mkpath(Elsewhere()));
        WriteFile(Victim(), VictimBytes);
    }
    QString Data() const { return root_.filePath("data"); }
    QString Elsewhere() const { return root_.filePath("elsewhere"); }
    QString Victim() const { return Elsewhere() + "/victim"; }
    QString Log() const { return Data() + "/Tessaline.log"; }

    QTemporaryDir root_;
};

} // namespace

// Whatever is planted under the log's name, no line reaches another file and nothing is created
// through it: a link to a file, a dangling link, a hard link, a named pipe (which must not hold
// the program either).
TEST_F(LinkSafeWrites, ALogPlantedAsALinkIsNeitherFollowedNorCreatedThrough) {
    const QString dangling = Elsewhere() + "/made-through-the-link";
    const std::vector<std::pair<const char*, std::function<int()>>> plants = {
        {"link to a file",
         [&] { return ::symlink(Name(Victim()).constData(), Name(Log()).constData()); }},
        {"dangling link",
         [&] { return ::symlink(Name(dangling).constData(), Name(Log()).constData()); }},
        {"hard link", [&] { return ::link(Name(Victim()).constData(), Name(Log()).constData()); }},
        {"named pipe", [&] { return ::mkfifo(Name(Log()).constData(), 0666); }},
    };
    for (const auto& [kind, plant] : plants) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(plant(), 0);
        const struct stat before = LinkStat(Victim());
        EXPECT_FALSE(LogFile(Log()).Append(QStringLiteral("texte de l'attaquant")));
        EXPECT_EQ(ReadAll(Victim()), VictimBytes);
        EXPECT_FALSE(QFile::exists(dangling));
        const struct stat after = LinkStat(Victim());
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(::unlink(Name(Log()).constData()), 0);
    }
    // Once the name is free again the log is written, no wider than 0640.
    ASSERT_TRUE(LogFile(Log()).Append(QStringLiteral("ligne")));
    EXPECT_EQ(LinkStat(Log()).st_mode & 0137, 0u);
}

// A link on the way to the folder is followed only where nobody but root and this account could
// have placed it; in a folder every account may write, it could point anywhere.
TEST_F(LinkSafeWrites, ALinkOnTheWayIsFollowedOnlyFromAFolderNoOtherAccountMayChange) {
    const QString parent = root_.filePath("parent");
    ASSERT_TRUE(QDir().mkpath(parent));
    ASSERT_EQ(::symlink(Name(Elsewhere()).constData(), Name(parent + "/data").constData()), 0);
    const QString throughLink = parent + "/data/Tessaline.log";
    struct Case {
        mode_t parentMode;
        bool followed;
    };
    for (const Case& c :
         {Case{0777, false}, Case{0775, false}, Case{01777, true}, Case{0755, true}}) {
        SCOPED_TRACE(c.parentMode);
        ASSERT_EQ(::chmod(Name(parent).constData(), c.parentMode), 0);
        QFile::remove(Elsewhere() + "/Tessaline.log");
        EXPECT_EQ(LinkSafeFolder(parent + "/data").IsOpen(), c.followed);
        EXPECT_EQ(LogFile(throughLink).Append(QStringLiteral("ligne")), c.followed);
        EXPECT_EQ(QFile::exists(Elsewhere() + "/Tessaline.log"), c.followed);
    }
    EXPECT_EQ(LinkSafeFolder(parent + "/missing").Error(), ENOENT);
    EXPECT_FALSE(LogFile(Victim() + "/Tessaline.log").Append(QStringLiteral("ligne")));
}

// Past its bound the log is renamed ".1" (a link planted under that name is replaced, not
// written through) and a new one starts: two files at most, no line lost at the rename.
TEST_F(LinkSafeWrites, TheLogTurnsOverAtItsBoundKeepingOnePreviousFile) {
    const QString previous = LogFile::PreviousPath(Log());
    ASSERT_EQ(::symlink(Name(Victim()).constData(), Name(previous).constData()), 0);
    constexpr qint64 Limit = 1000;
    const LogFile log(Log(), Limit);
    const QDateTime when(QDate(2026, 12, 15), QTime(10, 0));
    const qint64 lineSize = LogFile::FormatLine(QStringLiteral("ligne 000"), when).size();
    const int perFile = static_cast<int>(Limit / lineSize);
    for (int i = 0; i < perFile; ++i)
        ASSERT_TRUE(log.Append(QStringLiteral("ligne %1").arg(i, 3, 10, QChar('0')), when));
    EXPECT_TRUE(QFileInfo(previous).isSymLink()) << "not past the bound yet";
    ASSERT_TRUE(log.Append(QStringLiteral("ligne %1").arg(perFile, 3, 10, QChar('0')), when));
    EXPECT_TRUE(QFileInfo(previous).isFile() && !QFileInfo(previous).isSymLink());
    EXPECT_EQ(ReadAll(Victim()), VictimBytes);
    EXPECT_EQ(QFileInfo(previous).size(), perFile * lineSize);
    EXPECT_EQ(ReadAll(Log()),
              LogFile::FormatLine(QStringLiteral("ligne %1").arg(perFile, 3, 10, QChar('0')), when)
                  .toUtf8());
    for (int i = 0; i < 3 * perFile; ++i) {
        ASSERT_TRUE(log.Append(QStringLiteral("encore %1").arg(i), when));
        ASSERT_LE(QFileInfo(Log()).size(), Limit);
        ASSERT_LE(QFileInfo(previous).size(), Limit);
    }
    EXPECT_EQ(QDir(Data()).entryList(QDir::Files).size(), 2);
}

// Writers in several threads (each its own descriptor, as several programs) rotate the shared
// log once: every line is in the log or in its previous file, exactly once.
TEST_F(LinkSafeWrites, ConcurrentWritersTurnTheLogOverOnceAndLoseNoLine) {
    constexpr int Writers = 4;
    constexpr int Lines = 150;
    constexpr qint64 Limit = 16 * 1024;
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([this, w] {
            const LogFile log(Log(), Limit);
            for (int i = 0; i < Lines; ++i)
                log.Append(QStringLiteral("écrivain %1 ligne %2").arg(w).arg(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    QSet<QString> seen;
    int total = 0;
    for (const QString& path : {LogFile::PreviousPath(Log()), Log()})
        for (const QByteArray& line : ReadAll(path).split('\n')) {
            if (line.isEmpty())
                continue;
            ++total;
            seen.insert(QString::fromUtf8(line.mid(line.indexOf('\t') + 1)).trimmed());
        }
    EXPECT_EQ(total, Writers * Lines);
    EXPECT_EQ(seen.size(), Writers * Lines);
    EXPECT_LE(QFileInfo(Log()).size(), Limit);
}

// Root's new log in the folder of another account (the service's) goes to that account, which
// goes on writing it; in root's own folder it stays root's.
TEST_F(LinkSafeWrites, RootsNewLogInAnotherAccountsFolderGoesToThatAccount) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives files away";
    constexpr uid_t Nobody = 65534;
    ASSERT_EQ(::chown(Name(Data()).constData(), Nobody, Nobody), 0);
    ASSERT_TRUE(LogFile(Log()).Append(QStringLiteral("ligne")));
    EXPECT_EQ(LinkStat(Log()).st_uid, Nobody);
    EXPECT_EQ(LinkStat(Log()).st_gid, Nobody);
    ASSERT_TRUE(LogFile(Elsewhere() + "/own.log").Append(QStringLiteral("ligne")));
    EXPECT_EQ(LinkStat(Elsewhere() + "/own.log").st_uid, 0u);
}
