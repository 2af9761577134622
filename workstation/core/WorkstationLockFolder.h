#pragma once

#include "common/firebird/LockFolderGuard.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace tess {

// The lock folder of the workstation's embedded engine, watched for every connection of the
// user-interface thread (the application database, the open site's two connections, the
// windows' own). Each embedded attachment goes through `MayAttach` and is told by `Attached`;
// from the first one on, the folder is checked every second, and `CheckLost` checks it before a
// write. Once it was removed or replaced: `Detaching` is emitted (the modules let go of their
// queries), every embedded connection of the thread is closed at once, one line naming the
// folder goes to `Tessaline.log`, and `LockFolderLost` tells the windows. `MayAttach` then
// refuses until the folder at the path passes `FirebirdEnvironment::CheckLockFolder`.
//
// The in-process server of the workstation runs its connections on its own thread and watches
// the same folder through its own guard.
class WorkstationLockFolder : public QObject {
    Q_OBJECT

public:
    // How often the folder is checked while something is attached through it.
    static constexpr int CheckIntervalMs = 1000;

    // The one of the user-interface thread.
    static WorkstationLockFolder& Instance();

    // Before an attachment of `database` (a server prefix passes at once): false with the line
    // of the refusal (logged once) while the folder lost has not passed the checks again, or
    // while another process holds a lock table of the database; when that process is the
    // notification program, it is ended first and the attachment tried again.
    bool MayAttach(const QString& database, QString& error);
    // After an attachment that went through.
    void Attached(const QString& database);
    // After a detachment.
    void Detached();
    // Checks now: true when the folder is lost (the connections are then closed already).
    bool CheckLost();
    bool IsLost() const { return guard_.IsLost(); }
    const LockFolderWatch& Watch() const { return guard_.Watch(); }
    // The log the lines go to; `Tessaline.log` of the data folder by default.
    void SetLogPath(const QString& path) { logPath_ = path; }

    // Every open embedded connection of the calling thread, its transaction rolled back, closed.
    static void CloseEmbeddedConnections();

signals:
    // Before the connections are closed: the modules drop their queries and models.
    void Detaching();
    // After: the line written to the log (in the program's language).
    void LockFolderLost(const QString& folder, const QString& line);

private:
    WorkstationLockFolder();
    void Log(const QString& line) const;

    LockFolderGuard guard_;
    QTimer timer_;
    QString logPath_;
};

} // namespace tess
