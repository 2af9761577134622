/*
 * Looks numbers up in one table read from an embedded resource; the language only shifts the
 * number, so both Localised overloads end in Text().
 */
#include "common/texts/StringResources.h"

#include "common/texts/TextLanguage.h"
#include "common/texts/TextTable.h"
#include "common/texts/TextTranslation.h"

namespace tess {

namespace {

const TextTable& Table() {
    static const TextTable table = TextTable::Load(QStringLiteral(":/texts/StringResources.tsv"));
    return table;
}

} // namespace

QString StringResources::Text(int number) {
    const TextTable& table = Table();
    if (table.Contains(number))
        return table.Text(number);
    const int spanish = TextLanguage::SpanishOffset;
    // With no entry at 1210, the French text at 210 is looked up in the translation table and
    // stays French if that has no wording either.
    if (number >= spanish && number < 2 * spanish)
        return TextTranslation::Localised(table.Text(number - spanish), spanish);
    return {};
}

QString StringResources::Localised(int n) {
    return Localised(n, TextLanguage::Offset());
}

QString StringResources::Localised(int n, int languageOffset) {
    return Text(n + TextLanguage::Normalise(languageOffset));
}

bool StringResources::Contains(int number) {
    return Table().Contains(number);
}

} // namespace tess
