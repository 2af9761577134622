#include "workstation/sitedb/SiteWindowConnection.h"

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
    if (!db.isOpen())
        db.open();
    return db;
}

void SiteWindowConnection::Close() const {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.close();
}

} // namespace tess
