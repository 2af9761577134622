#pragma once

#include <QString>

namespace tess {

// Firebird's embedded engine reads its configuration from the folder named by FIREBIRD and
// shares database files between processes only in SuperClassic mode, through one lock folder.
// Prepare() must run before the first connection of a process: it sets FIREBIRD to the
// programs' own configuration root (TESSALINE_FIREBIRD_ROOT, else "firebird" beside the
// program, else the one made by the build) unless it is set, and FIREBIRD_LOCK to the lock
// folder once that folder has passed CheckLockFolder.
//
// The engine creates and rewrites its lock files in that folder by name, following symbolic
// links, and as root gives them to the firebird account: a folder that another account can write
// lets that account aim those writes at any file. So the folder must be one that only the
// suite's accounts can write (the installer makes "firebird-lock" in the data folder, root and
// group tessaline, mode 2770; a trial run's data folder holds its own).
class FirebirdEnvironment {
public:
    // The first call decides for the whole process; later calls do nothing. A refused lock
    // folder is told on standard error and in `logName` in the data folder, and FIREBIRD_LOCK
    // then names a path where no lock file can be made, so that every embedded attachment fails
    // instead of writing through the folder (a server prefix needs no lock folder).
    static void Prepare(const QString& logName = QStringLiteral("Tessaline.log"));
    // The Firebird client installs its own SIGINT and SIGTERM handlers at a process's first
    // attachment, and on those signals shuts itself down, closing every connection. Called after
    // Prepare() and before the program installs its TerminationSignals, this makes the client
    // install them now, so that the program's handlers, installed next, stay in place.
    static void SettleClientSignals();
    static QString Root();
    // FIREBIRD_LOCK when set, else "firebird-lock" in the data folder: every program and script
    // of the machine names the same folder, or embedded access by several processes breaks.
    static QString LockFolder();
    // Makes the folder when it is missing (mode 2770, group tessaline when this account may
    // give it), then checks it: empty when it may serve as the lock folder, else why not (a
    // symbolic link, not a folder, owned by an account other than root or this process's,
    // writable by others, or not made).
    static QString CheckLockFolder(const QString& folder);
};

} // namespace tess
