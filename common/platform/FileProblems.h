#pragma once

#include <QString>
#include <QStringList>

namespace tess {

// The problems with the files of a shared folder (a settings file that cannot be read, a log
// that cannot be written), told on the standard error (the journal, under the service manager)
// once while each lasts: a program that meets it at every line or every reading does not fill
// the journal with it.
class FileProblems {
public:
    // Tells `text` unless the problem `key` was told and is not over; appends it to the log
    // `logPath` too when one is given.
    static void Tell(const QString& key, const QString& text, const QString& logPath = QString());
    // The problem is over: told again when it comes back.
    static void Over(const QString& key);
    // Whether the problem `key` was told and is not over.
    static bool IsTold(const QString& key);
    // The texts of the problems told and not over, in the order they were told: a start refused
    // for another reason shows them beside its own (an account outside the suite's group meets
    // every shared file refused before it is refused a folder of its own).
    static QStringList Current();
};

} // namespace tess
