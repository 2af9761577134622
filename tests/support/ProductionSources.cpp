/*
 * Gathers the text of the production sources from the checkout the tests were built from, and
 * strips a text down to its code for the scans. `Read` gives the texts whole; a scan passes one
 * through `CodeOf` when comments and literals must not count.
 */
#include "tests/support/ProductionSources.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace tess::test {

QString ProductionSources::Root() {
    return QStringLiteral(TESSALINE_SOURCE_DIR);
}

const QStringList& ProductionSources::Folders() {
    static const QStringList folders = {"common",       "workstation", "centralisation",
                                        "notification", "gateway",     "install"};
    return folders;
}

QMap<QString, QString> ProductionSources::Read() {
    QMap<QString, QString> sources;
    const QString root = Root();
    for (const QString& folder : Folders()) {
        QDirIterator it(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            const QString text =
                file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            // The key loses the root and the slash after it: under `/src`, `/src/common/a.h`
            // becomes `common/a.h`.
            sources.insert(path.mid(root.size() + 1), text);
        }
    }
    return sources;
}

QString ProductionSources::CodeOf(const QString& text) {
    static const QRegularExpression block(QStringLiteral(R"(/\*.*?\*/)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression strings(QStringLiteral(R"("(\\.|[^"\\\n])*")"));
    static const QRegularExpression characters(QStringLiteral(R"('(\\.|[^'\\\n])*')"));
    static const QRegularExpression line(QStringLiteral(R"(//[^\n]*)"));
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\b[^\n]*)"),
                                            QRegularExpression::MultilineOption);
    QString kept;
    qsizetype from = 0;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        kept += text.mid(from, match.capturedStart() - from);
        // A comment over three lines holds two line breaks, and two are put back.
        kept += QString(match.captured().count('\n'), '\n');
        from = match.capturedEnd();
    }
    kept += text.mid(from);
    // The order matters from here. Literals are emptied before line comments go, or the `//`
    // inside `"a//b"` would take the rest of its line along.
    kept.replace(include, QString());
    kept.replace(strings, QStringLiteral("\"\""));
    kept.replace(characters, QStringLiteral("''"));
    kept.replace(line, QString());
    return kept;
}

} // namespace tess::test
