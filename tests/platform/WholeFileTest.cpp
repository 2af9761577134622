// A file written whole: in place of the earlier one once every byte is on the disk, and on a
// full disk (a small tmpfs of the test's own, root's runs) refused with its reason, the earlier
// file left under its name and nothing beside it.
#include "common/platform/WholeFile.h"
#include "tests/support/FullFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// The two ways of writing: the bytes at once, and a little at a time through the device (the
// history's exports, a line at a time).
struct WayCase {
    const char* name;
    std::function<bool(const QString& path, const QByteArray& bytes, QString& reason)> save;
};
const WayCase Ways[] = {
    {"at_once", [](const QString& path, const QByteArray& bytes,
                   QString& reason) { return WholeFile::Save(path, bytes, reason); }},
    {"a_line_at_a_time",
     [](const QString& path, const QByteArray& bytes, QString& reason) {
         WholeFile file(path);
         bool written = file.Open();
         for (const QByteArray& line : bytes.split('\n'))
             written = written && file.Write(line + '\n');
         written = written && file.Commit();
         reason = file.Reason();
         return written;
     }},
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(WholeFileTest, ReplacesTheEarlierFileWithEveryByte) {
    for (const WayCase& way : Ways) {
        SCOPED_TRACE(way.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        QString reason;
        ASSERT_TRUE(way.save(path, "earlier", reason)) << reason.toStdString();
        const QByteArray bytes(100000, 'n');
        ASSERT_TRUE(way.save(path, bytes, reason)) << reason.toStdString();
        EXPECT_EQ(ReadAll(path).left(bytes.size()), bytes);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.txt"});
    }
}

TEST(WholeFileTest, OnAFullDiskTheEarlierFileStaysAndTheReasonIsTold) {
    FullFolder full;
    if (!full.Mounted())
        GTEST_SKIP() << full.Problem().toStdString();
    for (const WayCase& way : Ways)
        ASSERT_TRUE(full.Put(way.name, "earlier"));
    ASSERT_TRUE(full.Fill());
    const QStringList names = full.Names();
    for (const WayCase& way : Ways) {
        SCOPED_TRACE(way.name);
        QString reason;
        // Less than the buffer of the file: a flush at the end is the first to meet the disk.
        EXPECT_FALSE(way.save(full.FilePath(way.name), "new\nbytes", reason));
        EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_EQ(full.Read(way.name), "earlier");
        EXPECT_EQ(full.Names(), names);
    }
}

} // namespace
} // namespace tess::test
