#pragma once

#include "workstation/reports/ReportDocument.h"

#include <QList>
#include <QStringList>

namespace tess {

// The history report on A4 landscape: the title "Site : " + the site's name and "Historique",
// the captions over a rule on every page, one line per row of the last search (receipt and
// event times, event, user, access point, other, controller, identifier; the receipt number
// is not printed) and the footer with the printing date and time and the page number.
class HistoryReport {
public:
    static const QStringList Captions;
    static const QList<double> ColumnWidths;

    // `rows` as the grid holds them (HistoryRows' nine columns).
    static ReportDocument Build(const QString& siteName, const QList<QStringList>& rows);
};

} // namespace tess
