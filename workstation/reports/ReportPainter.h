#pragma once

#include "workstation/reports/ReportLayout.h"

#include <QDateTime>
#include <QString>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace tess {

// Draws laid-out pages on a paged device (a printer, a PDF writer), in millimetres from the
// page's corner: the device's own margins are set to 0 and its page to A4 in the document's
// orientation.
class ReportPainter {
public:
    // Paints one page; `painter` is active on a device whose resolution gives the scale.
    static void PaintPage(QPainter& painter, const ReportPage& page);
    // Paints every page, a new device page between them. False when the painter could not
    // start on the device.
    static bool PaintPages(QPagedPaintDevice& device, const QList<ReportPage>& pages);
    // Sets A4, the orientation and no device margins.
    static void PreparePrinter(QPrinter& printer, const ReportDocument& document);
    // Lays the document out and writes it as a PDF file at `path` (300 dots per inch).
    static bool WritePdf(const ReportDocument& document, const QString& path,
                         const QDateTime& printedAt = QDateTime::currentDateTime());
    // Writes pages already laid out from `document`.
    static bool WritePdf(const ReportDocument& document, const QList<ReportPage>& pages,
                         const QString& path);
};

} // namespace tess
