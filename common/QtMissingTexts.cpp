/*
 * Answers a few file dialog words from a fixed table, matched exactly, in the language chosen at
 * construction.
 */
#include "common/QtMissingTexts.h"

#include <cstring>

namespace tess {

QString QtMissingTexts::translate(const char* context, const char* sourceText, const char*,
                                  int) const {
    if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
        return QString();
    static const struct {
        const char* english;
        const char* french;
        const char* spanish;
    } words[] = {
        {"Folder", "Dossier", "Carpeta"},
        {"Drive", "Lecteur", "Unidad"},
        {"Shortcut", "Raccourci", "Acceso directo"},
        {"Unknown", "Inconnu", "Desconocido"},
    };
    for (const auto& word : words)
        if (std::strcmp(sourceText, word.english) == 0)
            return QString::fromUtf8(spanish_ ? word.spanish : word.french);
    // A null string tells Qt that this translator has nothing, and the search goes on to the next
    // one; an empty non-null string would be shown as the translation.
    return QString();
}

} // namespace tess
