#pragma once

#include "workstation/reports/ReportDocument.h"
#include "workstation/users/UserReportData.h"

namespace tess {

// The user list report on A4 portrait: the title "Site : " + the site's name and
// "Utilisateurs", the column titles in bold maroon over a line on every page, one line per
// user, and the footer with the printing date and time and the page number.
class UserListReport {
public:
    // "N°", "Nom", "Prénom", "Matricule", "Famille", "Statut".
    static const QStringList ColumnTitles;
    // Their widths in millimetres.
    static const QList<double> ColumnWidths;

    static ReportDocument Build(const QString& siteName, const QList<UserListReportRow>& rows);
};

} // namespace tess
