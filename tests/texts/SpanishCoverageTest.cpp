// Every French text a Spanish program shows or logs has its Spanish wording: the numbered
// texts, and the texts the sources write in place, read from the sources themselves: window
// texts (captions, labels, buttons, items, tool tips, the hidden text lists the windows read by
// index), file dialog filters and log lines. A test names each text without a Spanish entry,
// and each log line written as it stands, in French whatever the language of the log.
#include "common/texts/StringResources.h"
#include "common/texts/TextTranslation.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using tess::StringResources;
using tess::TextTranslation;

namespace {

// Texts the same in both languages: names, acronyms, a file suffix, a method name in a log.
const QStringList SameInBothLanguages{
    QStringLiteral(".csv"),
    QStringLiteral("Bus %1"),
    QStringLiteral("Copyright :"),
    QStringLiteral("Mapping"),
    QStringLiteral("ProcessEvent : "),
    QStringLiteral("TCP/IP"),
    QStringLiteral("TESSALINE"),
    QStringLiteral("Tessaline"),
    QStringLiteral("Tracking"),
    QStringLiteral("USB"),
    // The database engine's own messages, recognised in its answers.
    QStringLiteral("No such file or directory"),
    QStringLiteral("The system cannot find the file specified."),
    QStringLiteral("The system cannot find the path specified."),
};

// The service's short labels of the event decoding, the same in both languages.
const QStringList SameAbbreviations{
    QStringLiteral("LECT"),  QStringLiteral("Z. APB "), QStringLiteral("H.aut "),
    QStringLiteral("Fam. "), QStringLiteral("G.asc "),  QStringLiteral("ENROL"),
    QStringLiteral("LIST"),
};

// A C++ source without its comments; string and character literals kept whole.
QString WithoutComments(const QString& source) {
    QString out;
    out.reserve(source.size());
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = source.at(i);
        if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && source.at(j) != c)
                j += source.at(j) == u'\\' ? 2 : 1;
            out += source.mid(i, j + 1 - i);
            i = j + 1;
        } else if (source.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = source.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (source.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// A string literal as the program holds it: adjacent pieces joined, escapes undone.
const QString Literal = QStringLiteral("(?:QStringLiteral|QString::fromUtf8|QLatin1String|QString)"
                                       "\\(\\s*((?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+)\\)");

QString LiteralText(const QString& pieces) {
    static const QRegularExpression piece(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QString text;
    for (auto match = piece.globalMatch(pieces); match.hasNext();)
        text += match.next().captured(1);
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\\""), QLatin1String("\""));
    text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return text;
}

struct Found {
    QString kind;
    QString text;
    QString file;
};

// The texts of one kind the sources write in place and the table has no Spanish wording for.
class SourceTexts {
public:
    SourceTexts() {
        for (const char* folder :
             {"workstation", "common", "notification", "gateway", "centralisation"}) {
            QDirIterator files(QStringLiteral(TESSALINE_SOURCE_DIR "/") + QLatin1String(folder),
                               {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (file.open(QIODevice::ReadOnly))
                    sources_.append({file.fileName().mid(int(sizeof(TESSALINE_SOURCE_DIR))),
                                     WithoutComments(QString::fromUtf8(file.readAll()))});
            }
        }
    }

    int SourceCount() const { return int(sources_.size()); }

    // The literals captured by `pattern` (its first group holds literals, `literalsInside`:
    // every literal inside it) that have no Spanish wording.
    QList<Found> Untranslated(const QString& kind, const QRegularExpression& pattern,
                              bool literalsInside = false) const {
        static const QRegularExpression literal(Literal);
        QList<Found> missing;
        for (const auto& [file, source] : sources_)
            for (auto match = pattern.globalMatch(source); match.hasNext();) {
                const QString captured = match.next().captured(1);
                QStringList texts;
                if (literalsInside) {
                    for (auto inner = literal.globalMatch(captured); inner.hasNext();)
                        texts << LiteralText(inner.next().captured(1));
                } else {
                    texts << LiteralText(captured);
                }
                for (const QString& text : texts)
                    if (NeedsSpanish(text) && TextTranslation::Spanish(text).isEmpty())
                        missing.append({kind, text, file});
            }
        return missing;
    }

    // The literals captured by `pattern` at all, translated or not.
    QList<Found> All(const QString& kind, const QRegularExpression& pattern) const {
        QList<Found> found;
        for (const auto& [file, source] : sources_)
            for (auto match = pattern.globalMatch(source); match.hasNext();) {
                const QString text = LiteralText(match.next().captured(1));
                if (NeedsSpanish(text))
                    found.append({kind, text, file});
            }
        return found;
    }

    static bool NeedsSpanish(const QString& text) {
        static const QRegularExpression word(QStringLiteral("[[:alpha:]]{2}"));
        return text.contains(word) && !SameInBothLanguages.contains(text);
    }

private:
    QList<QPair<QString, QString>> sources_;
};

std::string Listed(const QList<Found>& found) {
    QString list;
    for (const Found& f : found)
        list += QStringLiteral("  %1 \"%2\" (%3)\n").arg(f.kind, f.text, f.file);
    return list.toStdString();
}

TEST(SpanishCoverageTest, EveryNumberedTextHasItsSpanishWording) {
    // Export filters, journal actions, the texts of the service's and the gateway's logs:
    // each French number has a Spanish number of its own or the Spanish wording of its text.
    QStringList missing;
    int texts = 0;
    for (int n = 0; n < 1000; ++n) {
        const QString french = StringResources::Localised(n, 0);
        if (!SourceTexts::NeedsSpanish(french) || SameAbbreviations.contains(french))
            continue;
        ++texts;
        if (StringResources::Localised(n, 1000) == french)
            missing << QStringLiteral("%1 \"%2\"").arg(n).arg(french);
    }
    EXPECT_GT(texts, 150);
    EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

TEST(SpanishCoverageTest, EveryWindowTextFileFilterAndLogTextHasItsSpanishWording) {
    const SourceTexts sources;
    ASSERT_GT(sources.SourceCount(), 500);
    QList<Found> missing;
    // Window texts: what a widget shows, given where it is made or set.
    missing += sources.Untranslated(
        QStringLiteral("window text"),
        QRegularExpression(QStringLiteral("(?:->|\\.)(?:setText|setWindowTitle|setTitle|setToolTip|"
                                          "setStatusTip|setPlaceholderText|addItem|setLabelText|"
                                          "setNameFilter)\\(\\s*(?:[A-Za-z:]+,\\s*)?") +
                           Literal));
    missing += sources.Untranslated(
        QStringLiteral("window text"),
        QRegularExpression(
            QStringLiteral("new\\s+Q(?:Label|PushButton|CheckBox|RadioButton|GroupBox|Action|"
                           "ToolButton)\\(\\s*") +
            Literal));
    // The item lists of the windows, the hidden text lists they read by index among them.
    missing += sources.Untranslated(
        QStringLiteral("text list"),
        QRegularExpression(QStringLiteral("(?:addItems\\(\\s*\\{|QStringList\\s+\\w*(?:Texts|Items|"
                                          "texts|items)\\s*(?:\\(\\))?\\s*(?:=\\s*)?\\{\\s*(?:"
                                          "return\\s*\\{)?)([^{}]*?)\\}"),
                           QRegularExpression::DotMatchesEverythingOption),
        true);
    // File dialog filters: a name, then the patterns.
    missing += sources.Untranslated(
        QStringLiteral("file filter"),
        QRegularExpression(QStringLiteral(
            "(?:QStringLiteral|QString::fromUtf8)\\(\\s*((?:\"[^\"]*[[:alpha:]]{3}"
            "[^\"]*\\(\\*\\.\\w[^\"]*\"\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)*)\\)")));
    // Log texts: the words of the lines of the gateway's and the service's logs, given to the
    // classes that put them into the log's language.
    missing += sources.Untranslated(
        QStringLiteral("log text"),
        QRegularExpression(
            QStringLiteral(
                "(?:\\bPause|\\bRefuse|\\bRefuseLogged|\\blog_|emit\\s+Refused)\\(\\s*") +
            Literal));
    // Texts put into the program's or the log's language where they are written.
    missing += sources.Untranslated(
        QStringLiteral("localised text"),
        QRegularExpression(
            QStringLiteral("(?:TextTranslation::Localised|\\bWords|InLogLanguage)\\(\\s*(?:\\w+,"
                           "\\s*)?") +
            Literal));
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " texts without a Spanish wording:\n"
                                   << Listed(missing);

    // A log line is written whole in the log's language: a literal handed straight to a log
    // writer stays French in a Spanish log.
    const QList<Found> asTheyStand =
        sources.All(QStringLiteral("log line"),
                    QRegularExpression(QStringLiteral("WriteLog\\(\\s*") + Literal));
    EXPECT_TRUE(asTheyStand.isEmpty()) << "log lines written as they stand:\n"
                                       << Listed(asTheyStand);
}

TEST(SpanishCoverageTest, TheSourceScanFindsTheTextsItLooksFor) {
    // The scan reads what it is meant to: a window text, an item of a hidden text list, a
    // file filter and a log text of the sources, each found with its Spanish wording.
    const SourceTexts sources;
    const auto contains = [&](const QList<Found>& found, const char* text) {
        for (const Found& f : found)
            if (f.text == QString::fromUtf8(text))
                return true;
        return false;
    };
    const QRegularExpression label(QStringLiteral("new\\s+QLabel\\(\\s*") + Literal);
    EXPECT_TRUE(contains(sources.All(QStringLiteral("window text"), label),
                         "Sélection centrale(s) surveillance des connexions. "));
    const QRegularExpression filter(QStringLiteral("TextTranslation::Localised\\(\\s*") + Literal);
    const QList<Found> localised = sources.All(QStringLiteral("localised"), filter);
    EXPECT_TRUE(contains(localised, "Fichier CSV (*.csv)"));
    EXPECT_TRUE(contains(localised, "Erreur ouverture port supervision %1 : %2"));
    EXPECT_FALSE(TextTranslation::Spanish(QStringLiteral("Fichier CSV (*.csv)")).isEmpty());
}

} // namespace
