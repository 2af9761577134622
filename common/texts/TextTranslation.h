#pragma once

#include <QString>

namespace tess {

// The Spanish wording of the French texts that the programs write in place (window captions,
// labels, buttons, column titles, fixed lists) and of the numbered texts that have no Spanish
// entry of their own. One table, `:/texts/Translations_ESP.tsv`: UTF-8, one entry a line, the
// French text, a TAB and the Spanish text, with the escapes of TextTable; "#" lines and blank
// lines are comments. Readable from any thread.
class TextTranslation {
public:
    // The text in the process language (TextLanguage): the Spanish wording of a French text
    // when the language is Spanish and the table has one, the text as given otherwise.
    static QString Localised(const QString& french);
    static QString Localised(const QString& french, int languageOffset);
    // The Spanish wording, or an empty text when the table has none. Blanks and a trailing
    // colon around the text are kept as they stand and need no entry of their own.
    static QString Spanish(const QString& french);
    // The number of entries of the table.
    static int Size();
};

} // namespace tess
