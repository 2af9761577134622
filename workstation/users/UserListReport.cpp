/*
 * Lays out the user list as a report document: first the frame with the site name, title and
 * column heads, then one row of cells per user in the order given. An empty list still yields the
 * framed document.
 */
#include "workstation/users/UserListReport.h"

#include "workstation/reports/ReportListing.h"
#include "workstation/users/UserReportTexts.h"

namespace tess {

const QStringList UserListReport::ColumnTitles{
    QString::fromUtf8("N°"),     QStringLiteral("Nom"),     QString::fromUtf8("Prénom"),
    QStringLiteral("Matricule"), QStringLiteral("Famille"), QStringLiteral("Statut")};

// Titles, widths and the cells in Build match by position, so a new column needs all three. The
// widths add up to 189.5 mm, leaving 20.5 mm of A4's 210 for both margins.
const QList<double> UserListReport::ColumnWidths{16.5, 44.5, 45.2, 30.2, 30.6, 22.5};

ReportDocument UserListReport::Build(const QString& siteName,
                                     const QList<UserListReportRow>& rows) {
    ReportDocument document;
    document.name = QStringLiteral("Utilisateurs");
    ReportStyle heading;
    heading.bold = true;
    heading.colour = QColor(128, 0, 0); // maroon
    ReportListing::AddFrame(document, siteName, QStringLiteral("Utilisateurs"), ColumnTitles,
                            ColumnWidths, heading, true);
    for (const UserListReportRow& row : rows)
        ReportListing::AddRow(document, ColumnWidths,
                              {QString::number(row.number), row.surname, row.firstName, row.label,
                               row.family, UserReportTexts::Status(row.status)});
    return document;
}

} // namespace tess
