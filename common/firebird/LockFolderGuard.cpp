#include "common/firebird/LockFolderGuard.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/FirebirdStatementSet.h"

#include <ibase.h>

namespace tess {

LockFolderGuard::LockFolderGuard(QString folder) : watch_(std::move(folder)) {}

QString LockFolderGuard::RefusedText() {
    return QStringLiteral("Dossier des verrous Firebird refusé : %1 : %2");
}

QString LockFolderGuard::Folder() const {
    return watch_.Folder().isEmpty() ? FirebirdEnvironment::LockFolder() : watch_.Folder();
}

bool LockFolderGuard::MayAttach(const QString& database, QString& error, const Detach& detachAll) {
    if (!LockFolderWatch::IsEmbedded(database))
        return true;
    if (watch_.IsHeld() && watch_.Check() == LockFolderWatch::Change::None)
        return true;
    // Nothing goes on through the folder lost: its lock tables are let go with the last
    // attachment, and the next attachment makes them anew in the folder at the path.
    if (watch_.IsHeld()) {
        if (detachAll)
            detachAll();
        watch_.Forget();
    }
    // The first attachment of the process goes through the folder `Prepare` checked.
    if (watch_.Folder().isEmpty())
        return true;
    const QString folder = Folder();
    const QString problem = FirebirdEnvironment::CheckLockFolder(folder);
    if (problem.isEmpty()) {
        lostTold_ = false;
        refused_.clear();
        return true;
    }
    // Nothing is attached until someone makes the folder fit: told once, not at each attempt.
    error = Words(RefusedText()).arg(folder, problem);
    if (error != refused_ && told_)
        told_(error);
    refused_ = error;
    return false;
}

void LockFolderGuard::Attached(const QString& database) {
    if (LockFolderWatch::IsEmbedded(database))
        watch_.Record();
}

void LockFolderGuard::Detached() {
    if (watch_.IsHeld() && !lostTold_)
        watch_.Record();
}

bool LockFolderGuard::Lost(QString& line, const Detach& detachAll) {
    if (lostTold_ || watch_.Check() == LockFolderWatch::Change::None)
        return false;
    lostTold_ = true;
    if (detachAll)
        detachAll();
    line = Words(LockFolderWatch::LostText()).arg(watch_.Folder());
    if (told_)
        told_(line);
    return true;
}

void LockFolderGuard::Close(QSqlDatabase db) {
    if (!db.isOpen())
        return;
    isc_db_handle handle = FirebirdStatementSet::AttachmentOf(db);
    db.rollback();
    // The driver forgets its handle whether the detachment went through or not.
    db.close();
    if (handle == 0)
        return;
    // A handle the client no longer knows was detached. Any other answer (the attachment's
    // id, or "connection shutdown" when the detachment was refused for a transaction still
    // open) leaves it to end here.
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32];
    if (isc_database_info(status, &handle, sizeof items, items, sizeof answer, answer) != 0 &&
        status[1] == isc_bad_db_handle)
        return;
    // The engine rolls back its transactions and ends it; the client then lets the handle go.
    fb_cancel_operation(status, &handle, fb_cancel_abort);
    isc_detach_database(status, &handle);
}

void LockFolderGuard::CloseConnection(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return;
    Close(db);
    Detached();
}

bool LockFolderGuard::LostOrStillLost(const Detach& detachAll) {
    QString line;
    return Lost(line, detachAll) || IsLost();
}

} // namespace tess
