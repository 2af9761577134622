/*
 * Builds the printed list of the history rows in two steps: first the frame with title, captions
 * and widths, then one line per row. Captions, ColumnWidths and kColumns are matched position by
 * position, so an added or moved column has to change in all three. The grid's ninth column has no
 * entry in kColumns and is left out.
 */
#include "workstation/events/HistoryReport.h"

#include "workstation/reports/ReportListing.h"

namespace tess {

namespace {

// The grid's columns in the report's order: the controller before the identifier.
constexpr int kColumns[] = {0, 1, 2, 3, 4, 5, 7, 6};

} // namespace

const QStringList HistoryReport::Captions{QString::fromUtf8("Date de réception"),
                                          QString::fromUtf8("Date évènement"),
                                          QString::fromUtf8("Evènement"),
                                          QStringLiteral("Utilisateur"),
                                          QString::fromUtf8("Point accès"),
                                          QStringLiteral("Autre"),
                                          QStringLiteral("Centrale"),
                                          QStringLiteral("Identifiant")};

const QList<double> HistoryReport::ColumnWidths{33, 33, 60, 45, 30, 28, 25, 23};

ReportDocument HistoryReport::Build(const QString& siteName, const QList<QStringList>& rows) {
    ReportDocument document;
    document.name = QStringLiteral("Historique");
    document.orientation = QPageLayout::Landscape;
    ReportStyle heading;
    heading.bold = true;
    ReportListing::AddFrame(document, siteName, QStringLiteral("Historique"), Captions,
                            ColumnWidths, heading, false);
    ReportStyle cell;
    cell.pointSize = 8;
    for (const QStringList& row : rows) {
        QStringList texts;
        // QStringList::value gives an empty text past the row's end, so a short row still yields
        // eight texts.
        for (int column : kColumns)
            texts << row.value(column);
        ReportListing::AddRow(document, ColumnWidths, texts, cell);
    }
    return document;
}

} // namespace tess
