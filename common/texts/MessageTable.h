#pragma once

#include <QString>

namespace tess {

// The workstation's message table: the two lists of texts that every window reads by index,
// lstTextes (general texts, captions, default labels, questions; 316 entries) and lstInfos
// (errors and information; 90 entries). The texts are loaded once from the program's embedded
// resources on first use, so they are readable before any window exists (the second-instance
// box and the top-level error handlers of the program entry need them), and from any thread.
//
// French is the reference: an index keeps its French text unless a Spanish text exists for it.
// An index outside a list gives the empty text.
class MessageTable {
public:
    // Texts in the language of the process (TextLanguage).
    static QString Textes(int index);
    static QString Infos(int index);
    // Texts for an explicit language offset (0 French, 1000 Spanish), for code that must write
    // one language whatever the process language is.
    static QString Textes(int index, int languageOffset);
    static QString Infos(int index, int languageOffset);

    static int TextesCount();
    static int InfosCount();

    // The language of the process, shared with StringResources.
    static void SetLanguageOffset(int languageOffset);
    static void SetLanguage(const QString& languageCode); // "FR" or "ESP"
    static int LanguageOffset();
};

} // namespace tess
