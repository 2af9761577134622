/*
 * Lists the rows of SITES in a chosen order and keeps one ID_SITE per user in the registry. Read
 * fills the caller's list in the order the engine returns the rows, so an index from IndexOfSite
 * holds for that list alone and must be looked up again after a read in another order. The
 * functions are static and share no state but the registry value.
 */
#include "workstation/sitedb/SiteSelectionList.h"

#include "common/ProgramLanguage.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/QueryRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

QString SiteSelectionList::SortStatement(int sortOrder) {
    switch (sortOrder) {
    case OldestFirst:
        return QStringLiteral("Select * From SITES ORDER BY DATE_CREATION ASC");
    case Alphabetical:
        return QStringLiteral("Select * From SITES ORDER BY SITE ASC");
    default:
        return QStringLiteral("Select * From SITES ORDER BY DATE_CREATION DESC");
    }
}

SiteSelectionList::ReadResult SiteSelectionList::Read(const QSqlDatabase& cnxApplication,
                                                      int sortOrder, QList<Row>& rows) {
    if (!cnxApplication.isOpen())
        return ReadResult::Failed;
    QSqlQuery query(cnxApplication);
    query.setForwardOnly(true);
    if (!query.exec(SortStatement(sortOrder)))
        return ReadResult::Failed;
    // Cleared after the statement is accepted; clearing before would lose the caller's earlier
    // list on a refused query.
    rows.clear();
    const bool whole = QueryRows::Read(query, [&] {
        Row row;
        row.IdSite = query.value(QStringLiteral("ID_SITE")).toInt();
        row.Site = query.value(QStringLiteral("SITE")).toString();
        row.Base = query.value(QStringLiteral("BASE")).toString();
        row.Creation = query.value(QStringLiteral("DATE_CREATION")).toDateTime();
        rows.append(row);
    });
    return whole ? ReadResult::Read : ReadResult::Partial;
}

QString SiteSelectionList::ItemText(const Row& row) {
    return QStringLiteral("%1    %2").arg(ProgramLanguage::DateTimeText(row.Creation), row.Site);
}

int SiteSelectionList::IndexOfSite(const QList<Row>& rows, qint32 idSite) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].IdSite == idSite)
            return i;
    // An empty list gives 0 too, which is then no valid index, so test the size before using it.
    return 0;
}

qint32 SiteSelectionList::ReadRememberedSiteId() {
    // With -1, IndexOfSite finds no row of that number and falls back to index 0.
    return ReadRegistryInteger(RegistryKey, RegistryValue).value_or(-1);
}

void SiteSelectionList::WriteRememberedSiteId(qint32 idSite) {
    WriteRegistryInteger(RegistryKey, RegistryValue, idSite);
}

} // namespace tess
