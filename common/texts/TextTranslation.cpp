/*
 * Finds Spanish wordings by the French text itself, in a table loaded on first use. Spanish()
 * tries the text as given, then without its surrounding blanks and colon, and returns empty when
 * both fail. Localised() turns that empty answer back into the French text.
 */
#include "common/texts/TextTranslation.h"

#include "common/texts/TextLanguage.h"
#include "common/texts/TextTable.h"

#include <QFile>
#include <QHash>

namespace tess {

namespace {

QHash<QString, QString> Load() {
    QHash<QString, QString> table;
    QFile file(QStringLiteral(":/texts/Translations_ESP.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Translation table cannot be read: %s", qPrintable(file.errorString()));
        return table;
    }
    TextTable::ForEachLine(file.readAll(), [&table](QStringView french, QStringView spanish) {
        // An entry still without Spanish is left out, so it counts as missing and is not in
        // Size().
        if (!spanish.isEmpty())
            table.insert(TextTable::Unescape(french), TextTable::Unescape(spanish));
    });
    return table;
}

// Loaded on first use; never changed afterwards.
const QHash<QString, QString>& Table() {
    static const QHash<QString, QString> table = Load();
    return table;
}

} // namespace

QString TextTranslation::Spanish(const QString& french) {
    if (french.isEmpty())
        return {};
    const QHash<QString, QString>& table = Table();
    // Tried first, so an entry stored with its own colon or blanks wins over the trimmed form.
    const auto exact = table.constFind(french);
    if (exact != table.constEnd())
        return exact.value();
    // The same words with blanks or a colon around them: "Nom :", " Nom ", "Nom:".
    qsizetype begin = 0;
    qsizetype end = french.size();
    while (begin < end && french.at(begin).isSpace())
        ++begin;
    // For " Nom :" begin stops at 1 and end at 4: "Nom" is looked up, and the leading blank and
    // the " :" are put back around its translation.
    while (end > begin && (french.at(end - 1).isSpace() || french.at(end - 1) == u':'))
        --end;
    // Either nothing is left to look up, or nothing was trimmed and the exact search has already
    // failed.
    if (begin == end || (begin == 0 && end == french.size()))
        return {};
    const auto core = table.constFind(french.mid(begin, end - begin));
    if (core == table.constEnd())
        return {};
    return french.left(begin) + core.value() + french.mid(end);
}

QString TextTranslation::Localised(const QString& french) {
    return Localised(french, TextLanguage::Offset());
}

QString TextTranslation::Localised(const QString& french, int languageOffset) {
    if (TextLanguage::Normalise(languageOffset) != TextLanguage::SpanishOffset)
        return french;
    const QString spanish = Spanish(french);
    return spanish.isEmpty() ? french : spanish;
}

int TextTranslation::Size() {
    return int(Table().size());
}

} // namespace tess
