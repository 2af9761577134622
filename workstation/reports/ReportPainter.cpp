/*
 * Draws laid-out pages on a printer or PDF device. WritePdf and PreparePrinter set the page up,
 * PaintPages runs one painter over the whole device, and PaintPage scales each item from
 * millimetres to dots. Page breaks and field values are settled by the layout beforehand, so
 * nothing here moves content between pages.
 */
#include "workstation/reports/ReportPainter.h"

#include "workstation/reports/ReportFont.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace tess {

namespace {

constexpr double kMillimetresPerInch = 25.4;

// No device margins, because the item positions already include the document's margin; a second
// one would shift the content.
QPageLayout A4Layout(const ReportDocument& document) {
    return QPageLayout(QPageSize(QPageSize::A4), document.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

void ReportPainter::PaintPage(QPainter& painter, const ReportPage& page) {
    QPaintDevice* device = painter.device();
    // The horizontal resolution scales both directions: 300 dots per inch give about 11.8 dots per
    // millimetre, so a 210 mm page is about 2480 dots wide.
    const double dotsPerMm = device->logicalDpiX() / kMillimetresPerInch;
    const auto toDevice = [dotsPerMm](const QRectF& mm) {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm,
                      mm.height() * dotsPerMm);
    };
    painter.save();
    for (const ReportItem& item : page.items) {
        const QRectF rect = toDevice(item.rect);
        switch (item.kind) {
        case ReportItem::Kind::Text: {
            // The font is resolved for the device, so its points are the device's points.
            painter.setFont(
                QFont(ReportFont::Font(item.style.pointSize, item.style.bold, item.style.underline),
                      device));
            painter.setPen(item.style.colour);
            painter.drawText(rect, int(item.style.alignment) | Qt::TextSingleLine, item.text);
            break;
        }
        case ReportItem::Kind::Line:
            // 0.2 mm thick at any resolution, about 2.4 dots at 300 per inch.
            painter.setPen(QPen(Qt::black, 0.2 * dotsPerMm));
            painter.drawLine(rect.topLeft(), rect.topRight());
            break;
        case ReportItem::Kind::Picture: {
            // Leaves the switch only; the page's next items are still drawn.
            if (item.picture.isNull())
                break;
            // A 400 by 200 picture in a 20 by 20 mm frame becomes 20 by 10 mm, held at the frame's
            // top left corner.
            const QSizeF size =
                QSizeF(item.picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(rect.topLeft(), size), item.picture);
            break;
        }
        }
    }
    painter.restore();
}

bool ReportPainter::PaintPages(QPagedPaintDevice& device, const QList<ReportPage>& pages) {
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Starting the painter opens the first page, so three pages need two calls.
        if (i > 0)
            device.newPage();
        PaintPage(painter, pages[i]);
    }
    return painter.end();
}

void ReportPainter::PreparePrinter(QPrinter& printer, const ReportDocument& document) {
    printer.setPageLayout(A4Layout(document));
    // After the layout, which sets the flag from its margins.
    printer.setFullPage(true);
    printer.setDocName(document.name);
}

bool ReportPainter::WritePdf(const ReportDocument& document, const QString& path,
                             const QDateTime& printedAt) {
    return WritePdf(document, ReportLayout::Lay(document, printedAt), path);
}

bool ReportPainter::WritePdf(const ReportDocument& document, const QList<ReportPage>& pages,
                             const QString& path) {
    QPdfWriter writer(path);
    // Must come before painting starts, as PaintPage takes its scale from the device's resolution.
    writer.setResolution(300);
    writer.setPageLayout(A4Layout(document));
    writer.setTitle(document.name);
    writer.setCreator(QStringLiteral("Tessaline"));
    return PaintPages(writer, pages);
}

} // namespace tess
