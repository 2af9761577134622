/*
 * Words a French log text, testing the function first because calling an empty one throws.
 */
#include "common/texts/LogWords.h"

#include "common/texts/TextTranslation.h"

namespace tess {

QString InLogLanguage(const LogWords& words, const QString& french) {
    return words ? words(french) : TextTranslation::Localised(french);
}

} // namespace tess
