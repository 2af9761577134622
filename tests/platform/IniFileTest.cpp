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

namespace {

QByteArray Read(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// A file whose bytes are not UTF-8 is read in code page 1252 and written back in it, byte for
// byte, every byte of the page included (the five it leaves unassigned too); a character the
// page lacks turns the file to UTF-8 with nothing lost. A UTF-8 file stays UTF-8.
TEST(IniFile, ACodePage1252FileKeepsItsBytesWhenWrittenBack) {
    QByteArray every;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        every += char(byte);
    const QByteArray cp1252 = "; r\xE9gl\xE9 \xE0 la main\r\n[Site]\r\nNom=Entr\xE9"
                              "e \x80\x92\r\n"
                              "Tout=" +
                              every + "\r\n";
    const QByteArray utf8 = "[Site]\r\nNom=Entr\xC3\xA9"
                            "e \xE2\x82\xAC\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QString written;       // the value given to Ajout
        QByteArray afterwards; // the file's bytes after Save
    } cases[] = {
        {"cp1252", cp1252, QString::fromUtf8("\xC3\xA7\xC3\xA0"), cp1252 + "Ajout=\xE7\xE0\r\n"},
        {"utf8", utf8, QString::fromUtf8("\xC3\xA7"), utf8 + "Ajout=\xC3\xA7\r\n"},
        {"cp1252 then a character outside it",
         "[Site]\r\nNom=Entr\xE9"
         "e\r\n",
         QString::fromUtf8("\xCE\xA9"),
         "[Site]\r\nNom=Entr\xC3\xA9"
         "e\r\nAjout=\xCE\xA9\r\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = Write(dir, c.bytes);
        IniFile ini(path);
        ASSERT_TRUE(ini.Load()) << c.name;
        EXPECT_TRUE(ini.ReadString("Site", "Nom")
                        .startsWith(QString::fromUtf8("Entr\xC3\xA9"
                                                      "e")))
            << c.name;
        ini.WriteString("Site", "Ajout", c.written);
        ASSERT_TRUE(ini.Save()) << c.name;
        EXPECT_EQ(Read(path), c.afterwards) << c.name;
        IniFile again(path);
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.ReadString("Site", "Ajout"), c.written) << c.name;
    }
}
