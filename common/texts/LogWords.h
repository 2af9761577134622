#pragma once

#include <QString>

#include <functional>

namespace tess {

// The wording of a program's log lines: a French text in the language its log is written in.
// A program writes its whole log in one language, its numbered texts and the words written in
// place alike; a class that writes log lines for several programs is handed the function of
// the program it serves. An empty function stands for the language of the process.
using LogWords = std::function<QString(const QString& french)>;

// `french` in the log's language: through `words` when given, else in the process language
// (TextTranslation::Localised).
QString InLogLanguage(const LogWords& words, const QString& french);

} // namespace tess
