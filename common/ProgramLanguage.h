#pragma once

#include <QString>

class QCoreApplication;
class QDateTime;
class QLocale;

namespace tess {

// The interface language of a running program, set up once at its start from the program's own
// language value (LanguageSettings, written by the language dialog; a missing value is French):
// - the numbered texts, the message table and the translation table follow it (TextLanguage);
// - the default locale is French (France) or Spanish (Spain): dates, numbers, day and month
//   names;
// - Qt's own texts (standard buttons, file dialogs, the system menu of MDI windows) come from
//   Qt's translations of that language (qtbase_fr, qtbase_es), and the few words they lack
//   (the file dialogs' "Folder") from QtMissingTexts; the file dialogs' dates are written in
//   the language's locale, not the system's (FileDialogDates);
// - in a program with windows, the French texts written in place in the windows are shown in
//   Spanish (WindowTextTranslator).
// Every program calls SetUp before it creates its first window.
class ProgramLanguage {
public:
    // Reads the language value of `programPath` (the running program by default) and sets the
    // process up for it; gives the code read ("FR", "ESP" or "").
    static QString SetUp(const QString& programPath = QString());
    // Sets the process up for a language code: "ESP" is Spanish, anything else French. Again
    // with another code replaces what the previous call installed.
    static void Apply(const QString& code);
    // The code of the last set-up ("FR" or "ESP").
    static QString Code();
    // False when Qt's translations of the language were not found.
    static bool QtTranslationsLoaded();
    // The date as the windows show it in digits: the short date of the language with its day
    // and month in two digits and its year in four, as the lists write it ("dd/MM/yyyy" in
    // both languages; Spanish's own short date, "d/M/yy", would show 16/12/26). The locale's
    // short format is left alone for what reads or stores dates.
    static QString DateFormat(const QLocale& locale);
    static QString DateFormat();
    // A date and time as the windows show them: the date above, a blank and the long time of
    // the program's language, without the time zone that Qt's long time format adds (the
    // wall-clock time the row was written at).
    static QString DateTimeText(const QDateTime& value);
};

} // namespace tess
