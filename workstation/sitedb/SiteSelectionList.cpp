#include "workstation/sitedb/SiteSelectionList.h"

#include "common/RegistryHelpers.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

namespace {

// The long time format of the program's language without the time zone that Qt appends to it: the
// list shows the wall-clock time the site was created, as the operator remembers it.
QString LongTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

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
    rows.clear();
    while (query.next()) {
        Row row;
        row.IdSite = query.value(QStringLiteral("ID_SITE")).toInt();
        row.Site = query.value(QStringLiteral("SITE")).toString();
        row.Base = query.value(QStringLiteral("BASE")).toString();
        row.Creation = query.value(QStringLiteral("DATE_CREATION")).toDateTime();
        rows.append(row);
    }
    return query.lastError().isValid() ? ReadResult::Partial : ReadResult::Read;
}

QString SiteSelectionList::ItemText(const Row& row) {
    const QLocale locale; // the program's language (ProgramLanguage)
    const QString when = locale.toString(row.Creation.date(), QLocale::ShortFormat) +
                         QLatin1Char(' ') +
                         locale.toString(row.Creation.time(), LongTimeFormat(locale));
    return QStringLiteral("%1    %2").arg(when, row.Site);
}

int SiteSelectionList::IndexOfSite(const QList<Row>& rows, qint32 idSite) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].IdSite == idSite)
            return i;
    return 0;
}

qint32 SiteSelectionList::ReadRememberedSiteId() {
    return ReadRegistryInteger(RegistryKey, RegistryValue).value_or(-1);
}

void SiteSelectionList::WriteRememberedSiteId(qint32 idSite) {
    WriteRegistryInteger(RegistryKey, RegistryValue, idSite);
}

} // namespace tess
