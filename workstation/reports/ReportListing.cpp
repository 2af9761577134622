/*
 * Gives listing reports a common frame, then adds their rows as detail bands. AddFrame reads the
 * content width at once, so orientation and margin must be set before it is called. Captions and
 * rows line up only if AddFrame and AddRow get the same widths.
 */
#include "workstation/reports/ReportListing.h"

namespace tess {

void ReportListing::AddFrame(ReportDocument& document, const QString& siteName,
                             const QString& title, const QStringList& captions,
                             const QList<double>& widths, const ReportStyle& heading,
                             bool footerRule) {
    const double width = document.ContentWidth();
    ReportStyle centred;
    centred.pointSize = 12;
    centred.bold = true;
    centred.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    // Each band's reference is used up before the next AddBand, which may move the bands. The
    // second text ends at 18 mm, leaving 4 mm before the captions.
    ReportBand& titleBand = document.AddBand(ReportBandKind::Title, 22);
    titleBand.Text(QRectF(0, 0, width, 6), QStringLiteral("Site : ") + siteName, centred);
    // An empty line between the two.
    titleBand.Text(QRectF(0, 12, width, 6), title, centred);

    ReportBand& header = document.AddBand(ReportBandKind::PageHeader, 7);
    header.Cells(0, 0, widths, RowHeight, captions, heading);
    // At 5.5 mm in a 7 mm band, the rule leaves 1.5 mm before the first row.
    header.Line(0, RowHeight + 0.5, width);

    ReportBand& footer = document.AddBand(ReportBandKind::PageFooter, 8);
    if (footerRule)
        footer.Line(0, 1, width);
    footer.Field(QRectF(0, 2, width / 2, RowHeight), QString(), ReportField::PrintDateTime);
    ReportStyle right;
    right.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.Field(QRectF(width / 2, 2, width / 2, RowHeight), QStringLiteral("Page "),
                 ReportField::PageNumber, right);
}

void ReportListing::AddRow(ReportDocument& document, const QList<double>& widths,
                           const QStringList& texts, const ReportStyle& style) {
    document.AddBand(ReportBandKind::Detail, RowHeight)
        .Cells(0, 0, widths, RowHeight, texts, style);
}

} // namespace tess
