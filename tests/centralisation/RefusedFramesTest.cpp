// The files of the kept frames are the service's alone. The replay file's lines are stored as the
// controllers' own events, so a replay file is read only when no account but the service's and
// root may have written it; the file of the kept frames is written only while it is the service's
// own, so that no member of the data folder's group can empty it after the acknowledgements; and
// a frame refused again during a replay that cannot be kept stays in a file no later replay
// replaces. Files of another account are made as root and given to nobody: those cases skip
// without root.
#include "centralisation/RefusedFrames.h"
#include "tests/simulators/EventControllerSimulator.h"
#include "tests/support/ForeignAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::ForeignAccount;

QByteArray Frame(quint16 counter) {
    test::EventControllerSimulator::EventFields fields;
    fields.controller = 2;
    fields.siteCode = 7777;
    fields.eventClass = 4;
    fields.action = 5;
    fields.counter = counter;
    return test::EventControllerSimulator::ShortFrame(fields);
}

QByteArray LineOf(quint16 counter) {
    return "16/12/2026 10:00:00\t" + RefusedFrames::Line(Frame(counter), "refus").toUtf8() + "\r\n";
}

// A data folder of its own.
struct Folder {
    Folder() : path(dir.path() + '/') {}
    QString At(const char* name) const { return path + QLatin1String(name); }
    QByteArray Path(const char* name) const { return QFile::encodeName(At(name)); }
    bool Write(const char* name, const QByteArray& bytes, mode_t mode) const {
        QFile file(At(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0)
            return false;
        file.close();
        return ::chmod(Path(name).constData(), mode) == 0;
    }

    QTemporaryDir dir;
    QString path;
};

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RefusedFramesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.dir.isValid()); }

    QString At(const char* name) const { return folder_.At(name); }
    QByteArray Path(const char* name) const { return folder_.Path(name); }
    bool Write(const char* name, const QByteArray& bytes, mode_t mode) const {
        return folder_.Write(name, bytes, mode);
    }

    Folder folder_;
};

// Each replay file that some account but the service's and root may have written is set aside
// unread, with one line's worth of why; the service's own file, which nobody else writes, is
// replayed.
TEST_F(RefusedFramesTest, OnlyAReplayFileOfTheServiceOrRootAloneIsReplayed) {
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<bool(const Folder&)> make;
        const char* why;
    };
    const QByteArray forged = LineOf(31337);
    const Case cases[] = {
        {"another account's file", true,
         [&](const Folder& t) {
             return t.Write(RefusedFrames::ReplayFileName, forged, 0600) &&
                    ::chown(t.Path(RefusedFrames::ReplayFileName).constData(),
                            ForeignAccount::NobodyUid, ForeignAccount::NogroupGid) == 0;
         },
         "d'un autre compte"},
        {"a link to the service's file", false,
         [&](const Folder& t) {
             return t.Write("own.log", forged, 0600) &&
                    ::symlink("own.log", t.Path(RefusedFrames::ReplayFileName).constData()) == 0;
         },
         "lien symbolique"},
        {"a hard link", false,
         [&](const Folder& t) {
             return t.Write("own.log", forged, 0600) &&
                    ::link(t.Path("own.log").constData(),
                           t.Path(RefusedFrames::ReplayFileName).constData()) == 0;
         },
         "lien physique"},
        {"a file the group may write", false,
         [&](const Folder& t) { return t.Write(RefusedFrames::ReplayFileName, forged, 0660); },
         "modifiable par le groupe"},
        {"a file others may write", false,
         [&](const Folder& t) { return t.Write(RefusedFrames::ReplayFileName, forged, 0646); },
         "modifiable par le groupe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !ForeignAccount::CanSwitch()) {
            std::cout << "skipped: " << c.name << ": needs root, to give the file to nobody\n";
            continue;
        }
        const Folder t;
        ASSERT_TRUE(t.dir.isValid());
        ASSERT_TRUE(c.make(t));
        const RefusedFrames frames(t.path);
        QString problem;
        EXPECT_FALSE(frames.TakeReplay(problem).has_value());
        EXPECT_TRUE(problem.contains(QLatin1String(c.why))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(t.At(RefusedFrames::NotReplayedFileName)))
            << problem.toStdString();
        EXPECT_FALSE(QFile::exists(t.At(RefusedFrames::ReplayFileName)));
        // Set aside, not where the next replay would look.
        EXPECT_FALSE(QFileInfo::exists(t.At(RefusedFrames::ReplayedFileName)));
        EXPECT_TRUE(QFileInfo(t.At(RefusedFrames::NotReplayedFileName)).exists() ||
                    QFileInfo(t.At(RefusedFrames::NotReplayedFileName)).isSymLink());
        // Once set aside, a start sequence finds nothing more to replay and says nothing.
        problem.clear();
        EXPECT_FALSE(frames.TakeReplay(problem).has_value());
        EXPECT_TRUE(problem.isEmpty());
    }

    // The service's own file, 0640: replayed.
    ASSERT_TRUE(Write(RefusedFrames::ReplayFileName, LineOf(1) + LineOf(2), 0640));
    const RefusedFrames frames(folder_.path);
    QString problem;
    const std::optional<QList<QByteArray>> replayed = frames.TakeReplay(problem);
    ASSERT_TRUE(replayed.has_value()) << problem.toStdString();
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_EQ(*replayed, (QList<QByteArray>{Frame(1), Frame(2)}));
}

// A member of the data folder's group may remove the service's file and put one of its own in
// its place: nothing is written to it (the frame stays with its controller, unacknowledged), and
// so for any file but the service's own of one name that neither the group nor others write.
TEST_F(RefusedFramesTest, TheKeptFramesGoOnlyIntoTheServicesOwnFile) {
    const RefusedFrames frames(folder_.path);
    QString problem;
    ASSERT_TRUE(frames.Keep(Frame(1), "refus", problem)) << problem.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(Path(RefusedFrames::FileName).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(RefusedFrames::FramesOf(Read(frames.Path())), QList<QByteArray>{Frame(1)});

    if (ForeignAccount::CanSwitch()) {
        // The member's own file in its place, in a folder the member owns (as the group's
        // shared folder lets a member's file be written there).
        ASSERT_EQ(::chown(QFile::encodeName(folder_.dir.path()).constData(),
                          ForeignAccount::NobodyUid, ForeignAccount::NogroupGid),
                  0);
        ASSERT_TRUE(QFile::remove(frames.Path()));
        ASSERT_TRUE(Write(RefusedFrames::FileName, "", 0666));
        ASSERT_EQ(::chown(Path(RefusedFrames::FileName).constData(), ForeignAccount::NobodyUid,
                          ForeignAccount::NogroupGid),
                  0);
        problem.clear();
        EXPECT_FALSE(frames.Keep(Frame(2), "refus", problem));
        EXPECT_TRUE(problem.contains("d'un autre compte")) << problem.toStdString();
        EXPECT_EQ(Read(frames.Path()), QByteArray());
        ASSERT_TRUE(QFile::remove(frames.Path()));
        ASSERT_EQ(::chown(QFile::encodeName(folder_.dir.path()).constData(), 0, 0), 0);
    } else {
        std::cout << "skipped: a member's file: needs root, to give the file to nobody\n";
    }

    // The service's own file, but one the group may write (a member may hold it open to empty
    // it later), and one of two names.
    ASSERT_TRUE(Write(RefusedFrames::FileName, LineOf(1), 0660));
    problem.clear();
    EXPECT_FALSE(frames.Keep(Frame(3), "refus", problem));
    EXPECT_TRUE(problem.contains("modifiable par le groupe")) << problem.toStdString();
    EXPECT_EQ(Read(frames.Path()), LineOf(1));
    ASSERT_EQ(::chmod(Path(RefusedFrames::FileName).constData(), 0640), 0);
    ASSERT_EQ(::link(Path(RefusedFrames::FileName).constData(), Path("other-name").constData()), 0);
    problem.clear();
    EXPECT_FALSE(frames.Keep(Frame(3), "refus", problem));
    EXPECT_EQ(Read(frames.Path()), LineOf(1));
    ASSERT_TRUE(QFile::remove(At("other-name")));
    problem.clear();
    EXPECT_TRUE(frames.Keep(Frame(3), "refus", problem)) << problem.toStdString();
    EXPECT_EQ(RefusedFrames::FramesOf(Read(frames.Path())),
              (QList<QByteArray>{Frame(1), Frame(3)}));
}

// A frame of a replay refused again while the file of the kept frames cannot take it lives on
// in the replayed file, which is then renamed to a dated name: the next replay, which replaces
// `TramesRejouees.log`, leaves it be.
TEST_F(RefusedFramesTest, AFrameRefusedAgainDuringAReplayOutlivesTheNextReplay) {
    const RefusedFrames frames(folder_.path);
    ASSERT_TRUE(Write(RefusedFrames::ReplayFileName, LineOf(7) + LineOf(8), 0640));
    QString problem;
    const std::optional<QList<QByteArray>> replayed = frames.TakeReplay(problem);
    ASSERT_TRUE(replayed.has_value()) << problem.toStdString();
    ASSERT_EQ(replayed->size(), 2);
    // Nowhere to keep them (a folder under the name stands for a full file or disk).
    ASSERT_TRUE(QDir(folder_.path).mkdir(RefusedFrames::FileName));
    problem.clear();
    EXPECT_FALSE(frames.Keep(replayed->at(0), "refus encore", problem, true));
    const QStringList aside = QDir(folder_.path).entryList({"TramesRejouees-*.log"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(problem.contains(folder_.path + aside.first())) << problem.toStdString();
    problem.clear();
    EXPECT_FALSE(frames.Keep(replayed->at(1), "refus encore", problem, true));
    EXPECT_TRUE(problem.contains(folder_.path + aside.first())) << problem.toStdString();

    // The next replay.
    ASSERT_TRUE(Write(RefusedFrames::ReplayFileName, LineOf(9), 0640));
    problem.clear();
    ASSERT_TRUE(frames.TakeReplay(problem).has_value()) << problem.toStdString();
    EXPECT_EQ(RefusedFrames::FramesOf(Read(folder_.path + aside.first())),
              (QList<QByteArray>{Frame(7), Frame(8)}));
    // A frame of a controller (not replayed) that cannot be kept moves nothing.
    problem.clear();
    EXPECT_FALSE(frames.Keep(Frame(10), "refus", problem));
    EXPECT_TRUE(QFile::exists(frames.ReplayedPath()));
}

// What a replay has not stored or kept yet stays in a file of its own that no replay replaces:
// the rest of an earlier replay is taken first, the administrator's new file after it, and both
// are in that file before the replay begins; at its end the file keeps what is left, or goes.
TEST_F(RefusedFramesTest, AReplaysRestStaysInAFileOfItsOwnUntilStoredOrKept) {
    const RefusedFrames frames(folder_.path);
    const auto remaining = [&] { return RefusedFrames::FramesOf(Read(frames.RemainingPath())); };
    const auto line = [](quint16 counter) { return LineOf(counter).chopped(2); };
    QString problem;
    ASSERT_TRUE(frames.KeepRemaining({line(1), line(2)}, problem)) << problem.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(Path(RefusedFrames::RemainingFileName).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_TRUE(Write(RefusedFrames::ReplayFileName, LineOf(3) + LineOf(4), 0640));

    const std::optional<RefusedFrames::Replay> replay = frames.TakeReplayWithRest(problem);
    ASSERT_TRUE(replay.has_value()) << problem.toStdString();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(replay->frames, (QList<QByteArray>{Frame(1), Frame(2), Frame(3), Frame(4)}));
    EXPECT_EQ(replay->lines, (QList<QByteArray>{line(1), line(2), line(3), line(4)}));
    EXPECT_EQ(replay->rest, 2);
    EXPECT_TRUE(replay->fileTaken);
    EXPECT_EQ(remaining(), replay->frames);
    EXPECT_EQ(RefusedFrames::FramesOf(Read(frames.ReplayedPath())),
              (QList<QByteArray>{Frame(3), Frame(4)}));

    // Cut after frames 1 to 3: frame 4 stays; taken again alone at the next start.
    ASSERT_TRUE(frames.KeepRemaining({line(4)}, problem)) << problem.toStdString();
    EXPECT_EQ(remaining(), QList<QByteArray>{Frame(4)});
    const std::optional<RefusedFrames::Replay> next = frames.TakeReplayWithRest(problem);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->frames, QList<QByteArray>{Frame(4)});
    EXPECT_FALSE(next->fileTaken);
    // Stored: nothing is left.
    ASSERT_TRUE(frames.KeepRemaining({}, problem)) << problem.toStdString();
    EXPECT_FALSE(QFile::exists(frames.RemainingPath()));
    EXPECT_FALSE(frames.TakeReplayWithRest(problem).has_value());
}

// A line written in part (a disk that filled up in its middle, a program ended in it) never
// glues onto the next frame's line: each kept frame has a line of its own, which begins with its
// date. A full disk is stood for by the process's file size limit, which cuts the write short.
TEST_F(RefusedFramesTest, ALineWrittenInPartNeverGluesOntoTheNext) {
    const RefusedFrames frames(folder_.path);
    const auto fileFull = [&] {
        QString problem;
        const qint64 size = QFileInfo(frames.Path()).size();
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = before;
        full.rlim_cur = rlim_t(size + 30);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
        const bool kept = frames.Keep(Frame(2), "refus", problem);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, ignored);
        EXPECT_FALSE(kept);
    };
    const auto endedMidLine = [&] {
        QFile file(frames.Path());
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_GT(file.write(LineOf(2).left(30)), 0);
    };
    for (const auto& [name, cut] :
         {std::pair<const char*, std::function<void()>>{"disk full", fileFull},
          {"program ended mid-line", endedMidLine}}) {
        SCOPED_TRACE(name);
        QFile::remove(frames.Path());
        QString problem;
        ASSERT_TRUE(frames.Keep(Frame(1), "refus", problem)) << problem.toStdString();
        cut();
        ASSERT_TRUE(frames.Keep(Frame(3), "refus", problem)) << problem.toStdString();
        EXPECT_EQ(RefusedFrames::FramesOf(Read(frames.Path())),
                  (QList<QByteArray>{Frame(1), Frame(3)}));
        // Each frame's line whole: one date and tab at its start.
        const QList<QByteArray> lines = Read(frames.Path()).split('\n');
        const QByteArray last = lines.size() > 1 ? lines.at(lines.size() - 2) : QByteArray();
        EXPECT_EQ(last.count('\t'), 1) << last.toStdString();
        EXPECT_TRUE(last.contains("\tcentrale n° 2 ; compteur 3 ; refus ; trame : "))
            << last.toStdString();
    }
}

} // namespace
} // namespace tess
