#pragma once

#include <QString>

namespace tess::test {

// A database file shut down for every attachment, those of other processes and of this one
// included, and brought back online, as an administrator does with the packaged `gfix`: run
// embedded, through the test's Firebird configuration and lock folder (SuperClassic lets it
// reach the attachments of every process sharing them), as SYSDBA without password. The
// caller's event loop runs while it works, so that a server in the test's thread goes on.
class DatabaseShutdown {
public:
    // "gfix -shut full -force 0": every attachment ends at once; new ones are refused.
    static bool ShutDown(const QString& file, QString& error);
    // "gfix -online".
    static bool BringOnline(const QString& file, QString& error);

private:
    static bool RunGfix(const QStringList& arguments, QString& error);
};

} // namespace tess::test
