#include "workstation/users/UserListReport.h"

#include "workstation/users/UserReportTexts.h"

namespace tess {

namespace {

constexpr double kLine = 5;
const QColor kMaroon(128, 0, 0);

} // namespace

const QStringList UserListReport::ColumnTitles{
    QString::fromUtf8("N°"),     QStringLiteral("Nom"),     QString::fromUtf8("Prénom"),
    QStringLiteral("Matricule"), QStringLiteral("Famille"), QStringLiteral("Statut")};

const QList<double> UserListReport::ColumnWidths{16.5, 44.5, 45.2, 30.2, 30.6, 22.5};

ReportDocument UserListReport::Build(const QString& siteName,
                                     const QList<UserListReportRow>& rows) {
    ReportDocument document;
    document.name = QStringLiteral("Utilisateurs");
    const double width = document.ContentWidth();

    ReportStyle title;
    title.pointSize = 12;
    title.bold = true;
    title.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    ReportBand& titleBand = document.AddBand(ReportBandKind::Title, 22);
    titleBand.Text(QRectF(0, 0, width, 6), QStringLiteral("Site : ") + siteName, title);
    // An empty line between the two.
    titleBand.Text(QRectF(0, 12, width, 6), QStringLiteral("Utilisateurs"), title);

    ReportStyle heading;
    heading.bold = true;
    heading.colour = kMaroon;
    ReportBand& header = document.AddBand(ReportBandKind::PageHeader, 7);
    header.Cells(0, 0, ColumnWidths, kLine, ColumnTitles, heading);
    header.Line(0, kLine + 0.5, width);

    ReportBand& footer = document.AddBand(ReportBandKind::PageFooter, 8);
    footer.Line(0, 1, width);
    footer.Field(QRectF(0, 2, width / 2, kLine), QString(), ReportField::PrintDateTime);
    ReportStyle right;
    right.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.Field(QRectF(width / 2, 2, width / 2, kLine), QStringLiteral("Page "),
                 ReportField::PageNumber, right);

    for (const UserListReportRow& row : rows)
        document.AddBand(ReportBandKind::Detail, kLine)
            .Cells(0, 0, ColumnWidths, kLine,
                   {QString::number(row.number), row.surname, row.firstName, row.label, row.family,
                    UserReportTexts::Status(row.status)},
                   ReportStyle());
    return document;
}

} // namespace tess
