#pragma once

#include "workstation/reports/ReportDocument.h"

#include <QList>
#include <QStringList>

namespace tess {

// The persons-present report on A4 portrait: the title "Site : " + the site's name and
// "Personnes présentes", the six captions over a rule on every page, one line per person
// (number, name, first name, registration, family, zone) and the footer with the printing date
// and time and the page number.
class PresenceReport {
public:
    static const QString Title;
    static const QList<double> ColumnWidths;

    // `rows` as `PresenceQueries::ReadPersons` gives them.
    static ReportDocument Build(const QString& siteName, const QList<QStringList>& rows);
    // The same rows as a workbook's table: the captions first.
    static QList<QStringList> Table(const QList<QStringList>& rows);
};

} // namespace tess
