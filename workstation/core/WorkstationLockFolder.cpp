#include "workstation/core/WorkstationLockFolder.h"

#include "common/ProcessHelpers.h"
#include "common/platform/DataFolder.h"
#include "common/platform/LogFile.h"
#include "common/platform/TitledWindowRegistry.h"
#include "common/texts/TextTranslation.h"

#include <QSqlDatabase>
#include <QStringList>

namespace tess {

WorkstationLockFolder& WorkstationLockFolder::Instance() {
    // Made on the user-interface thread by its first attachment, and gone with the process.
    static WorkstationLockFolder* instance = new WorkstationLockFolder();
    return *instance;
}

WorkstationLockFolder::WorkstationLockFolder() {
    guard_.SetWords([](const QString& french) { return TextTranslation::Localised(french); });
    guard_.SetTold([this](const QString& line) { Log(line); });
    guard_.SetHalt([] {
        for (const QString& name : QSqlDatabase::connectionNames()) {
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid() && LockFolderWatch::IsEmbedded(db.databaseName()))
                LockFolderGuard::Stop(db);
        }
    });
    timer_.setInterval(CheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { CheckLost(); });
}

void WorkstationLockFolder::Log(const QString& line) const {
    LogFile(logPath_.isEmpty() ? DataFolder() + QStringLiteral("Tessaline.log") : logPath_)
        .Append(line);
}

bool WorkstationLockFolder::MayAttach(const QString& database, QString& error) {
    // A change not yet seen by the timer is told before anything attaches anew.
    CheckLost();
    const auto detachAll = [] { CloseEmbeddedConnections(); };
    if (guard_.MayAttach(database, error, detachAll))
        return true;
    // The notification program holding a lock table (started by an earlier workstation that
    // handed it the engine's files) is ended, as every site opening ends it before starting it
    // anew; then the attachment is tried once more.
    const pid_t holder = guard_.Holder();
    if (holder == 0 ||
        !TitledWindowRegistry::Owners(CentralisationServerWindowTitle, {NotificationProgramName})
             .contains(holder))
        return false;
    KillCentralisationServerWindows();
    return guard_.MayAttach(database, error, detachAll);
}

void WorkstationLockFolder::Attached(const QString& database) {
    guard_.Attached(database);
    if (guard_.Watch().IsHeld() && !timer_.isActive())
        timer_.start();
}

void WorkstationLockFolder::Detached() {
    guard_.Detached();
}

bool WorkstationLockFolder::CheckLost() {
    if (guard_.IsLost())
        return true;
    QString line;
    if (!guard_.Lost(line, [this] {
            emit Detaching();
            CloseEmbeddedConnections();
        }))
        return false;
    timer_.stop();
    emit LockFolderLost(guard_.Folder(), line);
    return true;
}

void WorkstationLockFolder::CloseEmbeddedConnections() {
    for (const QString& name : QSqlDatabase::connectionNames()) {
        // A connection of another thread is not this thread's to close (and comes back invalid).
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid() || !db.isOpen() || !LockFolderWatch::IsEmbedded(db.databaseName()))
            continue;
        LockFolderGuard::Close(db);
    }
}

} // namespace tess
