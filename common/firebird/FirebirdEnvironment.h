#pragma once

#include <QString>

namespace tess {

// Firebird's embedded engine reads its configuration from the folder named by FIREBIRD and
// shares database files between processes only in SuperClassic mode, through one lock folder.
// Prepare() must run before the first connection of a process: it sets FIREBIRD to the
// programs' own configuration root (TESSALINE_FIREBIRD_ROOT, else "firebird" beside the
// program, else the one made by the build) and FIREBIRD_LOCK to the machine's lock folder,
// unless they are already set.
class FirebirdEnvironment {
public:
    static void Prepare();
    // The Firebird client installs its own SIGINT and SIGTERM handlers at a process's first
    // attachment, and on those signals shuts itself down, closing every connection. Called after
    // Prepare() and before the program installs its TerminationSignals, this makes the client
    // install them now, so that the program's handlers, installed next, stay in place.
    static void SettleClientSignals();
    static QString Root();
    static QString LockFolder();
};

} // namespace tess
