#include "common/platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tess::IniFile;

namespace {

QString Write(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("Tessaline.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

} // namespace

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
    QTemporaryDir dir;
    IniFile ini(Write(dir, "; comment\r\n[Centralisation]\r\nDatabasePath=/data/\r\n"
                           "DatabaseSite = S12.FDB \r\n[Video]\r\nVideoPort=80\r\n"));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString("centralisation", "databasepath"), "/data/");
    EXPECT_EQ(ini.ReadString("CENTRALISATION", "DatabaseSite"), "S12.FDB");
    EXPECT_EQ(ini.ReadString("Video", "VideoPort"), "80");
    EXPECT_EQ(ini.ReadString("Video", "VideoIp", "none"), "none");
    EXPECT_EQ(ini.ReadString("Missing", "VideoPort"), QString());
}

TEST(IniFile, WriteKeepsOtherContentAndValuesAsPlainText) {
    QTemporaryDir dir;
    const QString path = Write(dir, "; keep me\n[Frontal]\nSupervPort=4000\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.Load());
    ini.WriteString("frontal", "SUPERVPORT", "4001");
    ini.WriteString("Centralisation", "DatabasePath", "C:\\a;b=c \"q\"");
    ASSERT_TRUE(ini.Save());

    IniFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ReadString("Frontal", "SupervPort"), "4001");
    EXPECT_EQ(again.ReadString("Centralisation", "DatabasePath"), "C:\\a;b=c \"q\"");
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("; keep me\r\n[Frontal]\r\n")) << text.constData();
    EXPECT_EQ(again.Keys("Frontal"), QStringList{"SupervPort"});
}

TEST(IniFile, MissingFileIsEmptyAndSaveCreatesIt) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath("sub/Tessaline.ini"));
    ASSERT_TRUE(ini.Load());
    EXPECT_TRUE(ini.Sections().isEmpty());
    ini.WriteString("A", "k", "v");
    ini.EraseSection("B");
    ASSERT_TRUE(ini.Save());
    EXPECT_TRUE(QFile::exists(dir.filePath("sub/Tessaline.ini")));
}

TEST(IniFile, ParsedTextComesBackAsWrittenWithWindowsLineEnds) {
    IniFile ini(QString{});
    ini.Parse(QStringLiteral("top=1\n[Centralisation]\nStrLangue = FRA\n; note\n[Empty]\n"));
    EXPECT_EQ(QStringLiteral("FRA"),
              ini.ReadString(QStringLiteral("centralisation"), QStringLiteral("strlangue")));
    EXPECT_TRUE(ini.HasSection(QStringLiteral("Empty")));
    EXPECT_EQ(QStringLiteral("top=1\r\n[Centralisation]\r\nStrLangue=FRA\r\n; note\r\n[Empty]\r\n"),
              ini.Text());
}
