#pragma once

#include <QString>

namespace tess {

// The numbered texts of the programs: French at n, Spanish at 1000 + n. The workstation keeps
// its journal action texts, export filters and a few messages here, the centralisation service
// its log and event labels (200 to 273), the gateway its own texts (300 to 348, French only).
// Loaded once from the embedded resources on first use; readable from any thread.
class StringResources {
public:
    // The text stored at the number, as a journal row's ACTION_ID names it (the language offset
    // already added). A Spanish number (1000 to 1999) without a Spanish text gives the French
    // text at number - 1000, so that an entry written by a Spanish workstation never shows
    // empty; any other missing number gives the empty text.
    static QString Text(int number);
    // The text of number n in the language of the process (TextLanguage), or of the given
    // language offset (0 French, 1000 Spanish).
    static QString Localised(int n);
    static QString Localised(int n, int languageOffset);
    // True when a text is stored at exactly this number.
    static bool Contains(int number);
};

} // namespace tess
