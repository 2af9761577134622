// Replays every stored fuzzing input (tests/fuzz/corpus/<target>/) through its target in the
// ordinary build, so that an input that once crashed a parser keeps being tried.

#include "tests/fuzz/targets/FuzzTargets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tess::fuzz {
namespace {

QDir CorpusRoot() {
    return QDir(QStringLiteral(TESSALINE_SOURCE_DIR "/tests/fuzz/corpus"));
}

class CorpusReplayTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(CorpusReplayTest, EveryStoredInputRuns) {
    const FuzzTarget target = GetParam();
    const QDir folder(CorpusRoot().filePath(QString::fromLatin1(target.name)));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    // Every target starts from seeds; an empty folder means the corpus was lost.
    ASSERT_FALSE(names.isEmpty()) << folder.path().toStdString();
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(0, target.run(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size())));
    }
}

TEST(CorpusFolders, EachFolderBelongsToATarget) {
    QStringList names;
    for (const FuzzTarget& target : AllTargets())
        names << QString::fromLatin1(target.name);
    for (const QString& folder : CorpusRoot().entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(names.contains(folder)) << folder.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplayTest, ::testing::ValuesIn(AllTargets()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess::fuzz
