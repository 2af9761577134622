#pragma once

#include <QString>

namespace tess::test {

// A database file shut down for every attachment, those of other processes and of this one
// included, and brought back online, as an administrator does with the packaged `gfix`: run
// embedded, through the test's Firebird configuration and lock folder (SuperClassic lets it
// reach the attachments of every process sharing them), as SYSDBA without password. The
// caller's event loop runs while it works, so that a server in the test's thread goes on.
// A database named through a Firebird server ("host/port:path") is reached as that server's
// SYSDBA, with its `password`.
class DatabaseShutdown {
public:
    // "gfix -shut full -force 0": every attachment ends at once; new ones are refused.
    static bool ShutDown(const QString& file, QString& error, const QString& password = {});
    // "gfix -online".
    static bool BringOnline(const QString& file, QString& error, const QString& password = {});
    // "gfix -validate -full -no_update": true when it ran and found nothing; `report` then
    // holds what it said (its error summary when it found something). Wants the file to
    // itself: every other attachment closed.
    static bool Validate(const QString& file, QString& report, const QString& password = {});

private:
    // `output`: what gfix said, when it ran well.
    static bool RunGfix(const QStringList& arguments, QString& error, QString* output = nullptr,
                        const QString& password = {});
};

} // namespace tess::test
