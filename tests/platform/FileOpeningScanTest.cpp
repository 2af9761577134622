// Every program opens, creates, locks, renames, lists and removes the files of the folders other
// accounts may reach through one gate, `LinkSafeFolder`. This scan reads the production sources
// and fails on any other place that opens or changes a file by its path (and so follows a link,
// or waits on a named pipe), so that a new one is seen. The places left to do so are listed one
// by one, each with its reason, in file-openings.txt beside this test.
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "tests/support/ProductionSources.h"

#include <gtest/gtest.h>

namespace {

using tess::test::ProductionSources;

const QString SourceRoot = ProductionSources::Root();
const QString AllowedList = SourceRoot + QStringLiteral("/tests/platform/file-openings.txt");

// The gate itself, and the writer of whole files (`WholeFile`), whose callers are listed here
// with the files they name.
const QSet<QString> Gate = {"common/platform/LinkSafeFolder.cpp", "common/platform/WholeFile.cpp",
                            "common/platform/WholeFile.h"};

// What opens, creates, changes or removes a file by its path, seen on one line of code.
const QList<QRegularExpression>& Openings() {
    static const QList<QRegularExpression> openings = [] {
        QList<QRegularExpression> list;
        for (
            const char* pattern : {
                // A file object: declared (with a name or not), made on the heap, or named later.
                R"(\b(QFile|QSaveFile|WholeFile|QLockFile|QTemporaryFile|QTemporaryDir|QSettings|QDirIterator)\s+\w+\s*[;({=])",
                R"(\b(QFile|QSaveFile|WholeFile|QLockFile|QTemporaryFile|QTemporaryDir|QSettings|QDirIterator)\s*[({])",
                R"(\bWholeFile::Save\s*\()",
                R"(\b(new\s+|make_unique\s*<\s*|make_shared\s*<\s*)(QFile|QSaveFile|QLockFile|QTemporaryFile|QSettings|QImageReader|QImageWriter|QPdfWriter)\b)",
                R"(\b(setFileName|setOutputFileName)\s*\()",
                R"(\bQFile::(remove|rename|copy|link|moveToTrash|resize|setPermissions)\s*\()",
                // A folder made, listed or changed through a QDir made on the spot.
                R"(\bQDir\b[^;]*\.(mkpath|mkdir|rmdir|rmpath|remove|rename|removeRecursively|entryList|entryInfoList)\s*\()",
                R"(\bstd::(o|i)?fstream\b)",
                R"(\bstd::filesystem::(rename|remove|remove_all|create_director\w*|copy\w*|resize_file|permissions)\s*\()",
                R"(\bstd::(fopen|freopen|rename|tmpfile)\s*\()",
                // The system's calls, as calls (a declaration or a method of that name is not one).
                R"((^|[=(,!&|?;{}]|\breturn)\s*(::)?(f?open|freopen|openat2?|creat|mkdir|mkdirat|mkfifo|mkfifoat|mknod|unlink|unlinkat|rename|renameat2?|link|linkat|symlink|symlinkat|truncate|remove|opendir|chmod|fchmodat|chown|lchown|fchownat|utimes?|utimensat)\s*\()",
                // Pictures read or written by a path (a device is given as a pointer).
                R"(\bQImage(Reader|Writer)\s+\w+\s*\(\s*[^&)\s])",
                R"x(\b(QImage|QPixmap|QBitmap|QMovie)(\s+\w+)?\s*[({]\s*(?![)"\d&])[\w.>-]+\s*(,\s*""\s*)?[)}])x",
                R"(\.\s*(save|load)\s*\(\s*(?![&)\s]|std::memory_order))",
                R"(\bQPdfWriter\s+\w+\s*\()",
                R"(\bworkbook_new\w*\s*\()",
            })
            list << QRegularExpression(QString::fromLatin1(pattern));
        return list;
    }();
    return openings;
}

// The names the code gives a QDir (`QDir d;`, `const QDir& folder`): a folder made, listed or
// changed through one of them is an opening too.
QRegularExpression FolderCalls(const QString& code) {
    static const QRegularExpression declared(QStringLiteral(R"(\bQDir\s*&?\s+(\w+)\s*[;({=,)])"));
    QStringList names;
    for (auto it = declared.globalMatch(code); it.hasNext();)
        names << it.next().captured(1);
    if (names.isEmpty())
        return QRegularExpression();
    names.removeDuplicates();
    return QRegularExpression(
        QStringLiteral(R"(\b(%1)\s*(\.|->)\s*(mkpath|mkdir|rmdir|rmpath|remove|rename|)"
                       R"(removeRecursively|entryList|entryInfoList)\s*\()")
            .arg(names.join('|')));
}

struct Site {
    QString file;
    int line = 0;
    QString code;
};

// Every opening in the file, with its line's code.
QList<Site> OpeningsIn(const QString& relative, const QString& text) {
    QList<Site> found;
    const QString code = ProductionSources::CodeOf(text);
    const QRegularExpression folderCalls = FolderCalls(code);
    const QStringList lines = code.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool opens = !folderCalls.pattern().isEmpty() && folderCalls.match(lines[i]).hasMatch();
        for (const QRegularExpression& opening : Openings())
            opens = opens || opening.match(lines[i]).hasMatch();
        if (opens)
            found << Site{relative, static_cast<int>(i + 1), lines[i].trimmed()};
    }
    return found;
}

QList<Site> ProductionOpenings() {
    QList<Site> openings;
    const QMap<QString, QString> sources = ProductionSources::Read();
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        if (!Gate.contains(it.key()))
            openings << OpeningsIn(it.key(), it.value());
    return openings;
}

struct AllowedSite {
    QString file;
    QString code;
    QString reason;
    int listLine = 0;
};

// The list's sites; a line that cannot be read is a failure.
QList<AllowedSite> ReadAllowed() {
    QList<AllowedSite> sites;
    QFile file(AllowedList);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << AllowedList.toStdString();
        return sites;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype first = line.indexOf(QStringLiteral(" | "));
        const qsizetype last = line.lastIndexOf(QStringLiteral(" | "));
        AllowedSite site{line.left(first).trimmed(),
                         line.mid(first + 3, last - first - 3).trimmed(),
                         line.mid(last + 3).trimmed(), static_cast<int>(i + 1)};
        if (first < 0 || last == first || site.file.isEmpty() || site.code.isEmpty() ||
            site.reason.isEmpty()) {
            ADD_FAILURE() << "file-openings.txt:" << i + 1
                          << ": not <file> | <code> | <reason>: " << line.toStdString();
            continue;
        }
        sites << site;
    }
    return sites;
}

std::string Describe(const Site& site) {
    return QStringLiteral("%1:%2: %3").arg(site.file).arg(site.line).arg(site.code).toStdString();
}

} // namespace

// The scan sees each way of opening or changing a file by its path, and none in comments,
// texts or calls on other objects.
TEST(FileOpeningScan, TellsAnOpeningFromWhatOnlyLooksLikeOne) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"QFile file(path);", true},
        {"if (!QFile(path).open(QIODevice::ReadOnly))", true},
        {"QFile f;", true},
        {"f.setFileName(p);", true},
        {"auto f = std::make_unique<QFile>(p);", true},
        {"auto* f = new QFile(p, this);", true},
        {"QFile::remove(link);", true},
        {"QSaveFile unit(unitPath);", true},
        {"WholeFile file(path);", true},
        {"if (!WholeFile::Save(unitPath, bytes, reason)) {", true},
        {"auto lock = std::make_unique<QLockFile>(name);", true},
        {"QDir().mkpath(folder);", true},
        {"QDir d; d.mkpath(folder);", true},
        {"const QStringList names = QDir(folder).entryList(QDir::Files);", true},
        {"std::ofstream out(path);", true},
        {"FILE* f = fopen(path, \"r\");", true},
        {"FILE* f = std::fopen(path, \"r\");", true},
        {"const int fd = ::open(path, O_RDONLY);", true},
        {"    ::openat(folder, name, flags));", true},
        {"return ::unlink(path) == 0;", true},
        {"::chmod(path, 0600);", true},
        {"if (::chown(path, 0, 0) != 0)", true},
        {"std::filesystem::rename(from, to, error);", true},
        {"QImageReader reader(file);", true},
        {"QPdfWriter writer(path);", true},
        {"printer.setOutputFileName(path);", true},
        {"image.save(path);", true},
        {"thumbnail.scaled(120, 160).save(path, \"JPEG\");", true},
        {"picture.load(path);", true},
        {"QPixmap picture(path);", true},
        {"label->setPixmap(QPixmap(path));", true},
        {"const QImage image(fileName, \"PNG\");", true},
        {"if (!db.open())", false},
        {"buffer.open(QIODevice::WriteOnly);", false},
        {"QSqlQuery rename(application);", false},
        {"known_.remove(key);", false},
        {"std::remove(list.begin(), list.end(), 0);", false},
        {"QImageReader reader(&buffer);", false},
        {"image.save(&buffer, \"JPEG\");", false},
        {"painter.save();", false},
        {"return counter.load(std::memory_order_relaxed);", false},
        {"QPixmap picture;", false},
        {"label->setPixmap(QPixmap());", false},
        {"QPixmap icon(\":/bitmaps/x.png\");", false},
        {"QImage image(120, 160, QImage::Format_RGB32);", false},
        {"QPixmap::fromImage(image);", false},
        {"const QString path = QDir(folder).filePath(name);", false},
        {"void Open(QSaveFile& file);", false},
        {"void Commit(const QString& path, WholeFile& file) {", false},
        {"#include <QSaveFile>", false},
        {"// QFile file(path) would follow a link", false},
        {"/* QFile::remove(path); */ int x = 0;", false},
        {"text = \"open(\";", false},
        {"folder.OpenForRead(name);", false},
        {"::fchmod(fd, 0600);", false},
    };
    for (const auto& [code, opens] : cases)
        EXPECT_EQ(!OpeningsIn("case.cpp", QString::fromLatin1(code)).isEmpty(), opens) << code;
}

// A QDir named in one place and used in another is followed by its name, across lines.
TEST(FileOpeningScan, AFolderNamedEarlierIsSeenWhereItIsUsed) {
    const QList<Site> found =
        OpeningsIn("case.cpp", QStringLiteral("void Make(const QString& p) {\n"
                                              "    QDir folder(p);\n"
                                              "    const int n = 1;\n"
                                              "    folder.mkpath(\"x\");\n"
                                              "}\n"
                                              "void Use(const QDir& d) {\n"
                                              "    d.removeRecursively();\n"
                                              "    d.filePath(\"y\");\n"
                                              "}\n"));
    QList<int> lines;
    for (const Site& site : found)
        lines << site.line;
    EXPECT_EQ(lines, QList<int>({4, 7}));
}

// Every opening outside the gate is a site of the list, and every site of the list is an
// opening: a new opening in a file that has others is seen as well, and a site that opens
// nothing any more goes, so that the list says what still does.
TEST(FileOpeningScan, ProductionCodeOpensFilesOnlyThroughTheGateOrAtTheListedSites) {
    const QList<Site> openings = ProductionOpenings();
    ASSERT_FALSE(openings.isEmpty())
        << "no production source read under " << SourceRoot.toStdString();
    QList<AllowedSite> unused = ReadAllowed();
    for (const Site& site : openings) {
        const auto allowed = std::find_if(unused.begin(), unused.end(), [&](const AllowedSite& a) {
            return a.file == site.file && a.code == site.code;
        });
        if (allowed != unused.end()) {
            unused.erase(allowed);
            continue;
        }
        ADD_FAILURE() << "a file opened outside LinkSafeFolder: " << Describe(site)
                      << "\n  (a site that must stay takes a line in file-openings.txt: "
                      << site.file.toStdString() << " | " << site.code.toStdString()
                      << " | <reason>)";
    }
    for (const AllowedSite& site : unused)
        ADD_FAILURE() << "file-openings.txt:" << site.listLine << ": " << site.file.toStdString()
                      << " | " << site.code.toStdString() << " (" << site.reason.toStdString()
                      << ") opens no file any more: remove the line";
}
