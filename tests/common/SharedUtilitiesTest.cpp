/*
 * Exercises the shared helpers against real files, child processes, threads and widgets. The ini
 * tests write through one helper and read back through another, or through IniFile directly, in a
 * temporary folder of their own. The process tests start small helper programs from the test build
 * and judge them by exit code, by the title they registered and by elapsed time. The remaining
 * tests are plain calls with fixed inputs and expected answers.
 */
#include "common/BadgeNumber.h"
#include "common/CentralisationIni.h"
#include "common/IpAddressControl.h"
#include "common/PictureHelpers.h"
#include "common/ProcessHelpers.h"
#include "common/TextHelpers.h"
#include "common/VersionInfo.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/IniFile.h"
#include "common/platform/TitledWindowRegistry.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QValidator>
#include <QWidget>
#include <gtest/gtest.h>
#include <thread>

using namespace tess;

namespace {

// The content is on disk when this returns, because the QFile destructor closes and flushes it;
// callers read the file straight afterwards.
void WriteIni(const QTemporaryDir& dir, const QByteArray& content) {
    QFile file(dir.filePath("Tessaline.ini"));
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

QString Helper(const char* name) {
    return QStringLiteral(TESSALINE_TEST_HELPERS_DIR "/") + QLatin1String(name);
}

} // namespace

TEST(CentralisationIni, WriteThenReadAnswersZeroForTheSameSiteAndOneOtherwise) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    ASSERT_TRUE(WriteCentralisationIni(folder, "S123.FDB"));
    EXPECT_EQ(ReadCentralisationIni(folder, "S123.FDB"), 0);
    EXPECT_EQ(ReadCentralisationIni(folder, "S124.FDB"), 1);
    EXPECT_EQ(ReadCentralisationIni(folder, "s123.fdb"), 1); // exact comparison
    // The folder passed must differ from the one written: it is put in upper case, or given an
    // extra x when it has no lower-case letter to change.
    EXPECT_EQ(ReadCentralisationIni(folder.toUpper() == folder ? folder + "x" : folder.toUpper(),
                                    "S123.FDB"),
              1);
    IniFile ini(TessalineIniPath(folder));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString("Centralisation", "DatabasePath"), folder);
}

TEST(CentralisationIni, MissingSectionAnswersOneUnreadableFileMinusOne) {
    QTemporaryDir dir;
    WriteIni(dir, "[Video]\r\nVideoIp=127.0.0.1\r\n");
    EXPECT_EQ(ReadCentralisationIni(dir.path(), "S1.FDB"), 1);
    EXPECT_EQ(ReadCentralisationIni(dir.path(), ""), 1); // folder differs from the empty path
    // A folder in place of the file cannot be read.
    QTemporaryDir other;
    QDir(other.path()).mkdir("Tessaline.ini");
    EXPECT_EQ(ReadCentralisationIni(other.path(), "S1.FDB"), -1);
    // The same obstacle makes the write answer false, so a caller can tell that the site was not
    // recorded.
    EXPECT_FALSE(WriteCentralisationIni(other.path(), "S1.FDB"));
}

// The workstation writes its site into Tessaline.ini while the gateway's settings program
// writes its own section of the same file: neither may lose the other's values.
TEST(CentralisationIni, AConcurrentWriterOfAnotherSectionKeepsItsValues) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    constexpr int Writes = 150;
    // Both threads update one file at once, each touching its own section. A writer that saved a
    // stale copy of the whole file would wipe out values the other had just stored.
    std::thread site([&] {
        for (int i = 0; i < Writes; ++i)
            WriteCentralisationIni(folder, QStringLiteral("S%1.FDB").arg(i));
    });
    std::thread gateway([&] {
        for (int i = 0; i < Writes; ++i)
            IniFile::Update(TessalineIniPath(folder), [i](IniFile& ini) {
                ini.WriteString("Frontal", QStringLiteral("Key%1").arg(i), QString::number(i));
            });
    });
    site.join();
    gateway.join();
    IniFile ini(TessalineIniPath(folder));
    ASSERT_TRUE(ini.Load());
    // One thread alone writes this value, in rising order, so the last write, S149.FDB, must
    // remain.
    EXPECT_EQ(ini.ReadString("Centralisation", "DatabaseSite"),
              QStringLiteral("S%1.FDB").arg(Writes - 1));
    // Each pass adds a new key, Key0 to Key149, so a single lost update shows as a count below
    // 150.
    EXPECT_EQ(ini.Keys("Frontal").size(), Writes);
}

TEST(MaskBadgeNumber, KeepsTheLowBitsOfTheReaderFormat) {
    // With all 64 bits set, the result is the mask itself: format 1 keeps 24 bits, format 5 keeps
    // 35, and 0, 8 and -1 leave the number whole.
    const quint64 all = 0xFFFFFFFFFFFFFFFFull;
    const struct {
        int format;
        quint64 expected;
    } cases[] = {
        {0, all},        {1, 0xFFFFFF},       {2, 0xFFFFFFF},       {3, 0xFFFFFFFF},
        {4, 0xFFFFFFFF}, {5, 0x7FFFFFFFFull}, {6, 0xFFFFFFFFFFull}, {7, 0xFFFFFFF},
        {8, all},        {-1, all},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskBadgeNumber(all, c.format), c.expected) << "format " << c.format;
    // Only the low six hex digits survive the 24-bit mask, so 0x123456789 gives 0x456789.
    EXPECT_EQ(MaskBadgeNumber(0x123456789ull, 1), 0x456789ull);
}

TEST(TextHelpers, IsAsciiTextAndExceptionMessages) {
    EXPECT_TRUE(IsAsciiText(QByteArray()));
    EXPECT_TRUE(IsAsciiText(QByteArray("Porte 1 (0-9,a-z)\x7f")));
    // The final e is written as \x65 because a hex escape takes in all hex digits after it: \xe9e
    // would be read as one oversized character.
    EXPECT_FALSE(IsAsciiText(QByteArray("Entr\xe9\x65")));
    EXPECT_FALSE(IsAsciiText(QString::fromUtf8("Entrée")));

    const std::runtime_error single("boom");
    EXPECT_EQ(FormatExceptionMessages(single, "x"), "xboom\n");
    try {
        try {
            throw std::runtime_error("inner");
        } catch (...) {
            // Called while the inner exception is still being handled, so that the new one can
            // carry it; the messages then come out outermost first, one per line.
            RethrowNested("FicheOperateur::GetRights");
        }
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionMessages(e), "FicheOperateur::GetRights\ninner\n");
        EXPECT_EQ(FormatExceptionMessages(e, "- "), "- FicheOperateur::GetRights\n- inner\n");
    }
}

TEST(RunHiddenAndWait, AnswersTrueOnlyForAStartedProgramEndingWithZero) {
    EXPECT_TRUE(RunHiddenAndWait(Helper("exit_with"), {"0"}));
    EXPECT_FALSE(RunHiddenAndWait(Helper("exit_with"), {"3"}));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(RunHiddenAndWait("/nonexistent/program", {}));
    // A program that cannot start must be reported promptly, not after a long wait.
    EXPECT_LT(timer.elapsed(), 5000);
    // An argument is never interpreted by a shell.
    EXPECT_FALSE(RunHiddenAndWait(Helper("exit_with"), {"1; true"}));
}

class KillCentralisation : public ::testing::Test {
protected:
    // Returns once the helper has produced output, or after ten seconds with a recorded failure.
    // The fixture keeps ownership, so callers must not delete the pointer. EXPECT is used because
    // ASSERT needs a function returning void.
    QProcess* Start(const char* helper, const QStringList& args = {}) {
        auto* p = new QProcess;
        p->start(Helper(helper), args);
        EXPECT_TRUE(p->waitForReadyRead(10000)) << helper;
        processes_.emplace_back(p);
        return p;
    }
    // Ends whatever a test left running, such as the foreign program, and waits for it before the
    // QProcess objects are destroyed with the fixture.
    void TearDown() override {
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(KillCentralisation, EndsOurNotificationProgramsOnlyWithABoundedWait) {
    QProcess* polite = Start("NotificationTessaline");
    QProcess* stubborn = Start("NotificationTessaline", {"stubborn"});
    QProcess* foreign = Start("fake_other"); // same title, not our executable
    // All three must own the title first; otherwise the count of 2 below could come from a helper
    // that was not ready instead of from the choice between programs.
    ASSERT_EQ(TitledWindowRegistry::Owners(CentralisationServerWindowTitle).size(), 3);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(KillCentralisationServerWindows(500), 2);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(polite->waitForFinished(5000));
    EXPECT_TRUE(stubborn->waitForFinished(5000));
    EXPECT_EQ(foreign->state(), QProcess::Running);
    // The foreign program still runs under the same title, so 0 shows that it is not counted
    // either.
    EXPECT_EQ(KillCentralisationServerWindows(500), 0);
}

TEST(PictureHelpers, ConvertImageToJpegWritesOnlyRecognisedPictures) {
    QTemporaryDir dir;
    // Width and height differ so that swapped dimensions would show in the size check.
    QImage image(12, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("photo.png")));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ConvertImageToJpeg(dir.filePath("photo.png"), out));
    EXPECT_TRUE(out.data().startsWith("\xFF\xD8")); // JPEG start of image
    EXPECT_EQ(QImage::fromData(out.data()).size(), QSize(12, 16));

    QFile junk(dir.filePath("junk.png"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a picture");
    // Closing flushes the bytes, so the conversion reads the junk text and not an empty file.
    junk.close();
    // Both failing conversions share this buffer; it must still be empty after an unrecognised
    // file and a missing one.
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    EXPECT_FALSE(ConvertImageToJpeg(junk.fileName(), none));
    EXPECT_FALSE(ConvertImageToJpeg(dir.filePath("missing.png"), none));
    EXPECT_TRUE(none.data().isEmpty());
}

TEST(VersionInfo, ValuesComeFromTheBuild) {
    EXPECT_EQ(GetVersionInfoValue("ProductName"), "Tessaline");
    EXPECT_FALSE(GetVersionInfoValue("ProductVersion").isEmpty());
    EXPECT_EQ(GetVersionInfoValue("NoSuchValue"), QString());
    EXPECT_TRUE(IsWindowsVistaOrLater());
}

TEST(IpAddressControl, IsA120By20EditAcceptingIpv4) {
    QWidget parent;
    // The parent widget owns the edit and deletes it, so the test does not.
    QLineEdit* edit = CreateIpAddressControl(&parent, 10, 30);
    EXPECT_EQ(edit->geometry(), QRect(10, 30, 120, 20));
    EXPECT_EQ(edit->parent(), &parent);
    int pos = 0;
    // An unfinished address must not be Invalid, or the user could not type the rest; 256 exceeds
    // 255, so no further typing could mend it.
    QString ok = "192.168.1.", bad = "256.1";
    EXPECT_NE(edit->validator()->validate(ok, pos), QValidator::Invalid);
    EXPECT_EQ(edit->validator()->validate(bad, pos), QValidator::Invalid);
    EXPECT_TRUE(IsIpv4Address("10.0.0.255"));
    EXPECT_FALSE(IsIpv4Address("10.0.0"));
    EXPECT_FALSE(IsIpv4Address("10.0.0.256"));
}
