/*
 * Builds a report in memory as bands of items, with positions in millimetres from the band's
 * corner and no page breaks decided yet. Text is the base for Field, LabelValue and Cells, so
 * compound content ends up as plain text items. Line and Picture append their own kinds.
 */
#include "workstation/reports/ReportDocument.h"

namespace tess {

ReportItem& ReportBand::Text(const QRectF& rect, const QString& text, const ReportStyle& style) {
    ReportItem item;
    item.kind = ReportItem::Kind::Text;
    item.rect = rect;
    item.text = text;
    item.style = style;
    items.append(item);
    // The reference points into the list, so finish with it before appending to this band again:
    // growing the list may move the items.
    return items.last();
}

ReportItem& ReportBand::Field(const QRectF& rect, const QString& text, ReportField field,
                              const ReportStyle& style) {
    ReportItem& item = Text(rect, text, style);
    item.field = field;
    return item;
}

void ReportBand::Line(double x, double y, double width) {
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    // The zero height is enough, as the painter draws only from the top left to the top right
    // corner.
    item.rect = QRectF(x, y, width, 0);
    items.append(item);
}

void ReportBand::Picture(const QRectF& rect, const QImage& picture) {
    ReportItem item;
    item.kind = ReportItem::Kind::Picture;
    item.rect = rect;
    item.picture = picture;
    items.append(item);
}

void ReportBand::LabelValue(double x, double y, double labelWidth, double valueWidth, double height,
                            const QString& label, const QString& value,
                            const ReportStyle& labelStyle, const ReportStyle& valueStyle) {
    Text(QRectF(x, y, labelWidth, height), label, labelStyle);
    Text(QRectF(x + labelWidth, y, valueWidth, height), value, valueStyle);
}

void ReportBand::Cells(double x, double y, const QList<double>& widths, double height,
                       const QStringList& texts, const ReportStyle& style) {
    // Stops at the shorter list: with widths 20 and 30, a third text is dropped, and the second
    // cell starts at x + 20.
    for (qsizetype i = 0; i < widths.size() && i < texts.size(); ++i) {
        Text(QRectF(x, y, widths[i], height), texts[i], style);
        x += widths[i];
    }
}

ReportBand& ReportDocument::AddBand(ReportBandKind kind, double height) {
    ReportBand band;
    band.kind = kind;
    band.height = height;
    bands.append(band);
    // Valid until the next band is added, as for the items.
    return bands.last();
}

double ReportDocument::PageWidth() const {
    return orientation == QPageLayout::Landscape ? A4LongSide : A4ShortSide;
}

double ReportDocument::PageHeight() const {
    return orientation == QPageLayout::Landscape ? A4ShortSide : A4LongSide;
}

} // namespace tess
