#pragma once

#include "workstation/sitedb/SiteOperator.h"
#include "workstation/users/UserListSettings.h"

#include <QString>
#include <QVariantList>

namespace tess {

// A statement of the user reports with its values, bound in order to its '?' marks.
struct ReportStatement {
    QString sql;
    QVariantList values;
};

// The user list report's rows: every user (those without a detail row too) of the operator's
// sectors (operator 1: all), narrowed by the list's status and family settings, always in
// number order whatever the list's sort.
ReportStatement BuildListReportQuery(const UserListSettings& settings, const SiteOperator& op);

// The user sheet's one row (none for a user outside a non-administrator's sectors) and the
// names of the user's sectors.
struct UserSheetStatements {
    ReportStatement sheet;
    ReportStatement sectors;
};
UserSheetStatements BuildUserSheetQueries(qint32 number, const SiteOperator& op);

// The site's row: its name (`SITE`) and the captions of the five free user fields.
QString SiteRowStatement();

} // namespace tess
