#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>

namespace tess {

// Where a band goes: the title bands flow once at the start of the first page, the page header
// bands at the top of every page (under the titles on the first), the page footer bands at the
// bottom of every page, the detail bands flow in order between them onto as many pages as they
// need.
enum class ReportBandKind { Title, PageHeader, Detail, PageFooter };

// A value the layout fills in: the page's number, or the printing date and time.
enum class ReportField { None, PageNumber, PrintDateTime };

struct ReportStyle {
    double pointSize = 9;
    bool bold = false;
    bool underline = false;
    QColor colour = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// One thing drawn in a band. Positions are millimetres from the band's top left corner, which
// sits on the page's left margin.
struct ReportItem {
    enum class Kind { Text, Line, Picture };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text; // a text item's text; with a field, the text before the field's value
    ReportField field = ReportField::None;
    ReportStyle style;
    QImage picture; // scaled into `rect`, its proportions kept
};

struct ReportBand {
    ReportBandKind kind = ReportBandKind::Detail;
    double height = 0; // millimetres
    QList<ReportItem> items;

    ReportItem& Text(const QRectF& rect, const QString& text, const ReportStyle& style = {});
    // A text followed by the value of `field` when the page is laid out.
    ReportItem& Field(const QRectF& rect, const QString& text, ReportField field,
                      const ReportStyle& style = {});
    // A horizontal line at `y` from `x` over `width`.
    void Line(double x, double y, double width);
    void Picture(const QRectF& rect, const QImage& picture);
    // A label and its value on one line: the label in `labelStyle` over `labelWidth`, the
    // value after it over `valueWidth`.
    void LabelValue(double x, double y, double labelWidth, double valueWidth, double height,
                    const QString& label, const QString& value, const ReportStyle& labelStyle,
                    const ReportStyle& valueStyle);
    // A table line: one text per column, the columns side by side from `x`.
    void Cells(double x, double y, const QList<double>& widths, double height,
               const QStringList& texts, const ReportStyle& style);
};

// A report as a list of bands, laid on A4 pages (portrait or landscape) with the same margin
// on each side, in millimetres.
struct ReportDocument {
    static constexpr double A4ShortSide = 210;
    static constexpr double A4LongSide = 297;

    QString name; // the document name a printer or the PDF shows
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double margin = 10;
    QList<ReportBand> bands;

    ReportBand& AddBand(ReportBandKind kind, double height);
    double PageWidth() const;
    double PageHeight() const;
    // The width between the margins.
    double ContentWidth() const { return PageWidth() - 2 * margin; }
};

} // namespace tess
