/*
 * Lays out person rows either as a printable document, through the shared listing helpers, or as a
 * plain table headed by the captions. Both take cells in the captions' order and change nothing in
 * them.
 */
#include "workstation/events/PresenceReport.h"

#include "workstation/events/PresenceQueries.h"
#include "workstation/reports/ReportListing.h"

namespace tess {

const QString PresenceReport::Title = QString::fromUtf8("Personnes présentes");

// One width per caption, in the same order, 190 in all; a column added to the captions needs its
// width here.
const QList<double> PresenceReport::ColumnWidths{15, 40, 35, 30, 35, 35};

ReportDocument PresenceReport::Build(const QString& siteName, const QList<QStringList>& rows) {
    ReportDocument document;
    document.name = Title;
    ReportStyle heading;
    heading.bold = true;
    ReportListing::AddFrame(document, siteName, Title, PresenceQueries::Captions, ColumnWidths,
                            heading, true);
    for (const QStringList& row : rows)
        ReportListing::AddRow(document, ColumnWidths, row);
    return document;
}

QList<QStringList> PresenceReport::Table(const QList<QStringList>& rows) {
    QList<QStringList> table;
    table.reserve(rows.size() + 1);
    // The captions go in as one row, then the persons' rows follow one by one; without persons the
    // table is the caption row alone.
    table << PresenceQueries::Captions << rows;
    return table;
}

} // namespace tess
