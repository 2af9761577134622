#include "workstation/events/HistoryReport.h"

namespace tess {

namespace {

constexpr double kLine = 5;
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
    const double width = document.ContentWidth();

    ReportStyle title;
    title.pointSize = 12;
    title.bold = true;
    title.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    ReportBand& titleBand = document.AddBand(ReportBandKind::Title, 22);
    titleBand.Text(QRectF(0, 0, width, 6), QStringLiteral("Site : ") + siteName, title);
    titleBand.Text(QRectF(0, 12, width, 6), QStringLiteral("Historique"), title);

    ReportStyle heading;
    heading.bold = true;
    ReportBand& header = document.AddBand(ReportBandKind::PageHeader, 7);
    header.Cells(0, 0, ColumnWidths, kLine, Captions, heading);
    header.Line(0, kLine + 0.5, width);

    ReportBand& footer = document.AddBand(ReportBandKind::PageFooter, 8);
    footer.Field(QRectF(0, 2, width / 2, kLine), QString(), ReportField::PrintDateTime);
    ReportStyle right;
    right.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.Field(QRectF(width / 2, 2, width / 2, kLine), QStringLiteral("Page "),
                 ReportField::PageNumber, right);

    ReportStyle cell;
    cell.pointSize = 8;
    for (const QStringList& row : rows) {
        QStringList texts;
        for (int column : kColumns)
            texts << row.value(column);
        document.AddBand(ReportBandKind::Detail, kLine)
            .Cells(0, 0, ColumnWidths, kLine, texts, cell);
    }
    return document;
}

} // namespace tess
