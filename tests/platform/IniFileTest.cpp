#include "common/platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using tess::IniFile;

namespace {

QString Write(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("Tessaline.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// The lines of the program's log, told by IniFile, with `prefix`.
int LinesWith(const QString& log, const QString& prefix) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(QString::fromUtf8(file.readAll()).count(prefix));
}

// The program's log of a test, and none again after it.
struct ProblemLog {
    explicit ProblemLog(QString path) : path(std::move(path)) {
        IniFile::SetProblemLog(this->path);
    }
    ~ProblemLog() { IniFile::SetProblemLog(QString()); }
    QString path;
};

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

// A settings file that is there but cannot be read is not an empty file: Load fails and tells it
// (standard error and the program's log), once while it lasts. A missing file is empty and
// tells nothing.
TEST(IniFile, AFileThatCannotBeReadIsToldNotTakenAsMissing) {
    QTemporaryDir dir;
    const ProblemLog log(dir.filePath("Tessaline.log"));
    const auto name = [](const QString& path) { return QFile::encodeName(path); };
    std::vector<std::pair<QString, std::function<int(const QString&)>>> cases = {
        {"folder.ini", [](const QString& path) { return QDir().mkdir(path) ? 0 : -1; }},
        {"loop.ini",
         [&](const QString& path) {
             return ::symlink(name(path).constData(), name(path).constData());
         }},
    };
    if (::geteuid() != 0) { // root reads whatever the rights say
        cases.push_back({"no-right.ini", [&](const QString& path) {
                             QFile file(path);
                             file.open(QIODevice::WriteOnly);
                             file.write("[A]\nk=v\n");
                             file.close();
                             return ::chmod(name(path).constData(), 0);
                         }});
        cases.push_back({"closed/inside.ini", [&](const QString& path) {
                             QDir().mkdir(dir.filePath("closed"));
                             QFile file(path);
                             file.open(QIODevice::WriteOnly);
                             file.close();
                             return ::chmod(name(dir.filePath("closed")).constData(), 0);
                         }});
    }
    for (const auto& [file, plant] : cases) {
        SCOPED_TRACE(file.toStdString());
        const QString path = dir.filePath(file);
        ASSERT_EQ(plant(path), 0);
        IniFile ini(path);
        EXPECT_FALSE(ini.Load());
        EXPECT_FALSE(ini.Load());
        EXPECT_EQ(LinesWith(log.path, "Fichier de réglages illisible : " + path + " : "), 1);
    }
    ::chmod(name(dir.filePath("closed")).constData(), 0700);
    EXPECT_TRUE(IniFile(dir.filePath("missing.ini")).Load());
    EXPECT_EQ(LinesWith(log.path, dir.filePath("missing.ini")), 0);
}

// A settings file planted as a link (by an account that may write its folder) is never written
// through, whoever saves it: the file it points to keeps its bytes, the target of a dangling one
// is not made, and the refusal is told.
TEST(IniFile, SaveNeverWritesThroughALinkUnderTheFilesName) {
    QTemporaryDir dir;
    const ProblemLog log(dir.filePath("Tessaline.log"));
    const QString victim = dir.filePath("victim");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root:x:0:0\n");
    }
    const QString made = dir.filePath("made-through-the-link");
    for (const QString& target : {victim, made}) {
        SCOPED_TRACE(target.toStdString());
        const QString path = dir.filePath("Tessaline.ini");
        QFile::remove(path);
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
            0);
        IniFile ini(path);
        ini.WriteString("Centralisation", "StrLangue", "FR");
        EXPECT_FALSE(ini.Save());
        EXPECT_FALSE(IniFile::Update(
            path, [](IniFile& file) { file.WriteString("Centralisation", "StrLangue", "ESP"); }));
        EXPECT_EQ(Read(victim), "root:x:0:0\n");
        EXPECT_FALSE(QFile::exists(made));
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(
            LinesWith(log.path, "Fichier de réglages non écrit : " + path + " : lien symbolique"),
            1);
    }
    // The settings lock's file stays (a lock dies with its holder, its file is never removed).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"Tessaline.ini", "Tessaline.ini.lock", "Tessaline.log", "victim"}))
        << "no file left beside it";
}
