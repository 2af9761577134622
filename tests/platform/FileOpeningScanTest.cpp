// Every program opens, creates, locks, renames, lists and removes the files of the folders other
// accounts may reach through one gate, `LinkSafeFolder`. This scan reads the production sources
// and fails on any other file opening, so that a new place that opens a file by its path (and
// so follows a link, or waits on a named pipe) is seen. The files left to open paths themselves
// are listed with the reason.
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString SourceRoot = QStringLiteral(TESSALINE_SOURCE_DIR);
const QStringList ProductionFolders = {"common",       "workstation", "centralisation",
                                       "notification", "gateway",     "install"};

// The gate itself.
const QSet<QString> Gate = {"common/platform/LinkSafeFolder.cpp"};

const QString OperatorDialog = QStringLiteral("a path the operator chooses in a dialog");

// The files that open paths themselves, and why.
const QMap<QString, QString> Allowed = {
    {"common/texts/TextTable.cpp", "read-only resources compiled into the program (:/texts)"},
    {"common/texts/TextTranslation.cpp", "read-only resources compiled into the program (:/texts)"},
    {"common/ConnectionGate.cpp",
     "the kernel's list of this process's descriptors (/proc/self/fd), read-only"},
    {"common/firebird/LockFolderWatch.cpp",
     "the kernel's list of this process's mappings (/proc/self/maps), read-only; the lock folder "
     "itself is held through the gate"},
    {"common/PictureHelpers.cpp", OperatorDialog + " (a user's photo)"},
    {"workstation/users/UserPhotoGroup.cpp",
     OperatorDialog + " (a user's photo), or the capture just written through the gate"},
    {"workstation/events/HistoryExports.cpp", OperatorDialog + " (the history's export)"},
    {"workstation/events/SiteArchives.cpp", OperatorDialog + " (a site archive)"},
    {"workstation/import/ImportFileText.cpp", OperatorDialog + " (the users' import)"},
    {"workstation/reports/ReportPainter.cpp", OperatorDialog + " (a report as PDF)"},
    {"workstation/reports/SpreadsheetWriter.cpp", OperatorDialog + " (a report as a workbook)"},
    {"centralisation/ServiceInstaller.cpp",
     "the service manager's unit folder, which only root may change"},
};

// What opens, creates, locks, renames, lists or removes a file by its path.
const QList<QRegularExpression>& Openings() {
    static const QList<QRegularExpression> openings = [] {
        QList<QRegularExpression> list;
        for (
            const char* pattern : {
                R"(\bQFile\s+\w+\s*[({])",
                R"(\bQFile\s*\()",
                R"(\bQFile::(remove|rename|copy|link|moveToTrash|resize|setPermissions)\s*\()",
                R"(\b(QSaveFile|QLockFile|QTemporaryFile|QTemporaryDir|QSettings|QDirIterator)\b)",
                R"(\bQDir\b[^;]*\.(mkpath|mkdir|rmdir|rmpath|remove|rename|removeRecursively|entryList|entryInfoList)\s*\()",
                R"(\bstd::(o|i)?fstream\b)",
                R"(\bstd::filesystem::(rename|remove|remove_all|create_director\w*|copy\w*|resize_file|permissions)\s*\()",
                R"((^|[=(,!&|?;{}]|\breturn)\s*(::)?(f?open|freopen|openat2?|creat|mkdir|mkdirat|mkfifo|mkfifoat|mknod|unlink|unlinkat|rename|renameat2?|link|linkat|symlink|symlinkat|truncate|remove|opendir)\s*\()",
                R"(\bQImage(Reader|Writer)\s+\w+\s*\(\s*[^&)\s])",
                R"(\bQPdfWriter\s+\w+\s*\()",
                R"(\bworkbook_new\w*\s*\()",
            })
            list << QRegularExpression(QString::fromLatin1(pattern));
        return list;
    }();
    return openings;
}

// The code alone: comments and the contents of literals go (a text may well say "open(").
QString CodeOf(QString text) {
    static const QRegularExpression block(QStringLiteral(R"(/\*.*?\*/)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression strings(QStringLiteral(R"("(\\.|[^"\\\n])*")"));
    static const QRegularExpression characters(QStringLiteral(R"('(\\.|[^'\\\n])*')"));
    static const QRegularExpression line(QStringLiteral(R"(//[^\n]*)"));
    // A block comment keeps its line breaks, so that line numbers stay true.
    QString kept;
    qsizetype from = 0;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        kept += text.mid(from, match.capturedStart() - from);
        kept += QString(match.captured().count('\n'), '\n');
        from = match.capturedEnd();
    }
    kept += text.mid(from);
    kept.replace(strings, QStringLiteral("\"\""));
    kept.replace(characters, QStringLiteral("''"));
    kept.replace(line, QString());
    return kept;
}

// "path:line: code" for every opening in the file.
QStringList OpeningsIn(const QString& relative, const QString& text) {
    QStringList found;
    const QStringList lines = CodeOf(text).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        for (const QRegularExpression& opening : Openings())
            if (opening.match(lines[i]).hasMatch()) {
                found
                    << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
                break;
            }
    return found;
}

QMap<QString, QStringList> ProductionOpenings() {
    QMap<QString, QStringList> openings;
    for (const QString& folder : ProductionFolders) {
        QDirIterator it(SourceRoot + '/' + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString relative = path.mid(SourceRoot.size() + 1);
            const QStringList found = OpeningsIn(relative, QString::fromUtf8(file.readAll()));
            if (!found.isEmpty())
                openings.insert(relative, found);
        }
    }
    return openings;
}

} // namespace

// The scan sees each kind of opening, and none in comments, texts or calls on other objects.
TEST(FileOpeningScan, TellsAnOpeningFromWhatOnlyLooksLikeOne) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"QFile file(path);", true},
        {"if (!QFile(path).open(QIODevice::ReadOnly))", true},
        {"QFile::remove(link);", true},
        {"QSaveFile unit(unitPath);", true},
        {"auto lock = std::make_unique<QLockFile>(name);", true},
        {"QDir().mkpath(folder);", true},
        {"const QStringList names = QDir(folder).entryList(QDir::Files);", true},
        {"std::ofstream out(path);", true},
        {"FILE* f = fopen(path, \"r\");", true},
        {"const int fd = ::open(path, O_RDONLY);", true},
        {"    ::openat(folder, name, flags));", true},
        {"return ::unlink(path) == 0;", true},
        {"std::filesystem::rename(from, to, error);", true},
        {"QImageReader reader(file);", true},
        {"QPdfWriter writer(path);", true},
        {"if (!db.open())", false},
        {"buffer.open(QIODevice::WriteOnly);", false},
        {"QSqlQuery rename(application);", false},
        {"known_.remove(key);", false},
        {"std::remove(list.begin(), list.end(), 0);", false},
        {"QImageReader reader(&buffer);", false},
        {"const QString path = QDir(folder).filePath(name);", false},
        {"// QFile file(path) would follow a link", false},
        {"/* QFile::remove(path); */ int x = 0;", false},
        {"text = \"open(\";", false},
        {"folder.OpenForRead(name);", false},
    };
    for (const auto& [code, opens] : cases)
        EXPECT_EQ(!OpeningsIn("case.cpp", QString::fromLatin1(code)).isEmpty(), opens) << code;
}

TEST(FileOpeningScan, ProductionCodeOpensFilesOnlyThroughTheGate) {
    const QMap<QString, QStringList> openings = ProductionOpenings();
    ASSERT_FALSE(openings.isEmpty())
        << "no production source read under " << SourceRoot.toStdString();
    for (auto it = openings.cbegin(); it != openings.cend(); ++it)
        if (!Gate.contains(it.key()) && !Allowed.contains(it.key()))
            ADD_FAILURE() << "a file opened outside LinkSafeFolder:\n"
                          << it.value().join('\n').toStdString();
    // An entry that opens nothing any more goes, so that the list says what still does.
    for (auto it = Allowed.cbegin(); it != Allowed.cend(); ++it)
        EXPECT_TRUE(openings.contains(it.key()))
            << it.key().toStdString() << " (" << it.value().toStdString()
            << ") opens no file: remove it from the allowed files";
}
