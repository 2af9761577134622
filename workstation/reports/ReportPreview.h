#pragma once

#include "workstation/reports/ReportLayout.h"
#include "workstation/reports/ReportTexts.h"

#include <QPrintPreviewDialog>
#include <functional>

class QAction;
class QPrinter;
class QPrintPreviewWidget;

namespace tess {

// The preview of a report: the laid-out pages in a print preview, its tool bar in the
// workstation's language: print (the system's print dialog, then the pages), export to PDF
// (a save dialog, then the file), zoom, page moves and close.
class ReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    ReportPreview(const ReportDocument& document, bool spanish, QWidget* parent = nullptr,
                  const QDateTime& printedAt = QDateTime::currentDateTime());

    const QList<ReportPage>& Pages() const { return pages_; }
    QPrintPreviewWidget* PreviewWidget() const { return preview_; }

    // Asks for the PDF file's name; empty cancels. Tests replace the save dialog.
    std::function<QString()> ChoosePdfFile;
    // Reports a PDF that could not be written. Tests replace the message box.
    std::function<void(const QString&)> ShowError;

    // Offers the export to a spreadsheet beside the PDF's: `table` (row 0 first, every cell a
    // text) as a workbook of one sheet named `sheetName`.
    void OfferSpreadsheet(const QList<QStringList>& table, const QString& sheetName);
    // Asks for the workbook's name; empty cancels. Tests replace the save dialog.
    std::function<QString()> ChooseSpreadsheetFile;

    void PrintExecute();
    // Writes the PDF to the chosen file; false when cancelled or not written.
    bool ExportPdfExecute();
    // Writes the offered table to the chosen file; false when none was offered, cancelled or
    // not written.
    bool ExportSpreadsheetExecute();

    QAction* ActionPrint = nullptr;
    QAction* ActionPdf = nullptr;
    QAction* ActionSpreadsheet = nullptr; // only once a table is offered
    QAction* ActionClose = nullptr;

private:
    void Paint(QPrinter* printer);
    QAction* AddAction(ReportTexts::Text text, const std::function<void()>& handler);

    ReportDocument document_;
    QList<ReportPage> pages_;
    QList<QStringList> table_;
    QString sheetName_;
    bool spanish_ = false;
    QPrintPreviewWidget* preview_ = nullptr;
};

} // namespace tess
