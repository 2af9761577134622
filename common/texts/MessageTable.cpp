#include "common/texts/MessageTable.h"

#include "common/texts/TextLanguage.h"
#include "common/texts/TextTable.h"
#include "common/texts/TextTranslation.h"

namespace tess {

namespace {

struct MessageLists {
    TextTable textes;
    TextTable infos;
    TextTable textesSpanish;
    TextTable infosSpanish;
};

// Loaded on first use; the initialisation of a local static is thread-safe, and the lists never
// change afterwards.
const MessageLists& Lists() {
    static const MessageLists lists{
        TextTable::Load(QStringLiteral(":/texts/lstTextes_FR.tsv")),
        TextTable::Load(QStringLiteral(":/texts/lstInfos_FR.tsv")),
        TextTable::Load(QStringLiteral(":/texts/lstTextes_ESP.tsv")),
        TextTable::Load(QStringLiteral(":/texts/lstInfos_ESP.tsv")),
    };
    return lists;
}

QString Pick(const TextTable& french, const TextTable& spanish, int index, int languageOffset) {
    // The French list fixes which indexes exist; a Spanish entry only replaces a French one,
    // and without one the French text takes its wording from the translation table.
    if (index < 0 || index >= french.Span())
        return {};
    if (TextLanguage::Normalise(languageOffset) != TextLanguage::SpanishOffset)
        return french.Text(index);
    if (spanish.Contains(index))
        return spanish.Text(index);
    return TextTranslation::Localised(french.Text(index), languageOffset);
}

} // namespace

QString MessageTable::Textes(int index) {
    return Textes(index, TextLanguage::Offset());
}

QString MessageTable::Infos(int index) {
    return Infos(index, TextLanguage::Offset());
}

QString MessageTable::Textes(int index, int languageOffset) {
    return Pick(Lists().textes, Lists().textesSpanish, index, languageOffset);
}

QString MessageTable::Infos(int index, int languageOffset) {
    return Pick(Lists().infos, Lists().infosSpanish, index, languageOffset);
}

int MessageTable::TextesCount() {
    return Lists().textes.Span();
}

int MessageTable::InfosCount() {
    return Lists().infos.Span();
}

void MessageTable::SetLanguageOffset(int languageOffset) {
    TextLanguage::SetOffset(languageOffset);
}

void MessageTable::SetLanguage(const QString& languageCode) {
    TextLanguage::SetCode(languageCode);
}

int MessageTable::LanguageOffset() {
    return TextLanguage::Offset();
}

} // namespace tess
