#include "workstation/sitedb/SiteWindowConnection.h"
#include "common/firebird/DatabaseAttachment.h"

#include "workstation/core/WorkstationLockFolder.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {

int connectionCounter = 0;

} // namespace

SiteWindowConnection::SiteWindowConnection(const QString& prefix, const TdmSite* site)
    : name_(QStringLiteral("%1_%2").arg(prefix).arg(++connectionCounter)) {
    QSqlDatabase db = TdmSite::AddSiteConnection(name_);
    if (site)
        site->CopyConnectionParams(db);
}

SiteWindowConnection::~SiteWindowConnection() {
    Close();
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase SiteWindowConnection::Open() const {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    // Each piece of work opens it: the lock folder is checked before it goes on (a folder lost
    // closes it), and an attachment goes only through a folder that passed the checks.
    WorkstationLockFolder& lockFolder = WorkstationLockFolder::Instance();
    if (db.isOpen() && lockFolder.CheckLost())
        return db;
    if (!db.isOpen()) {
        QString refusal;
        if (lockFolder.MayAttach(db.databaseName(), refusal) &&
            DatabaseAttachment::Open(db, refusal))
            lockFolder.Attached(db.databaseName());
    }
    return db;
}

void SiteWindowConnection::Close() const {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.isOpen())
        return;
    db.close();
    WorkstationLockFolder::Instance().Detached();
}

} // namespace tess
