#pragma once

#include <QString>

namespace tess {

// The interface language of the process, as the number added to a text number: 0 for French,
// 1000 for Spanish (the programs keep the Spanish text of number n at 1000 + n). One setting
// serves the message table and the numbered texts alike; it may be read from any thread.
class TextLanguage {
public:
    static constexpr int FrenchOffset = 0;
    static constexpr int SpanishOffset = 1000;

    // 1000 for the language code "ESP", 0 for "FR", an empty code or anything else.
    static int OffsetForCode(const QString& code);
    // 1000 stays 1000; any other value is French, so a stray offset never points into another
    // range of numbers.
    static int Normalise(int languageOffset);

    static int Offset();
    static void SetOffset(int languageOffset);
    static void SetCode(const QString& code);
};

} // namespace tess
