/*
 * Shows a report in Qt's print preview dialog, with a translated tool bar to print, export, turn
 * pages and zoom. The constructor lays the pages out once; the preview, the printer and the PDF
 * all draw those same pages, so page breaks and printing time agree. The spreadsheet export
 * instead writes the table given to OfferSpreadsheet, which has to be called for that action to
 * exist. File choice and error display go through callable members, which the constructor fills
 * with the standard dialogs.
 */
#include "workstation/reports/ReportPreview.h"

#include "workstation/reports/ReportPainter.h"
#include "workstation/reports/SpreadsheetWriter.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace tess {

ReportPreview::ReportPreview(const ReportDocument& document, bool spanish, QWidget* parent,
                             const QDateTime& printedAt)
    : QPrintPreviewDialog(parent), document_(document),
      pages_(ReportLayout::Lay(document, printedAt)), spanish_(spanish) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(ReportTexts::Get(ReportTexts::PreviewCaption, spanish_) +
                   (document.name.isEmpty() ? QString() : QStringLiteral(" - ") + document.name));
    // Sets the preview's printer to the format the pages were laid out for, before the first paint
    // request.
    ReportPainter::PreparePrinter(*printer(), document_);
    preview_ = findChild<QPrintPreviewWidget*>();
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { Paint(target); });

    // An empty name means the user cancelled; the export functions rely on that.
    ChoosePdfFile = [this] {
        return QFileDialog::getSaveFileName(this,
                                            ReportTexts::Get(ReportTexts::ExportPdf, spanish_),
                                            document_.name + QStringLiteral(".pdf"),
                                            ReportTexts::Get(ReportTexts::PdfFilter, spanish_));
    };
    ChooseSpreadsheetFile = [this] {
        return QFileDialog::getSaveFileName(
            this, ReportTexts::Get(ReportTexts::ExportSpreadsheet, spanish_),
            document_.name + QStringLiteral(".xlsx"),
            ReportTexts::Get(ReportTexts::SpreadsheetFilter, spanish_));
    };
    ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };

    // The dialog's own tool bar gives way to one in the workstation's language.
    if (auto* bar = findChild<QToolBar*>()) {
        bar->clear();
        // Makes an action and puts it on the bar; the result is kept only for the actions that
        // have a member.
        const auto add = [this, bar](ReportTexts::Text text, const std::function<void()>& handler) {
            QAction* action = AddAction(text, handler);
            bar->addAction(action);
            return action;
        };
        ActionPrint = add(ReportTexts::Print, [this] { PrintExecute(); });
        ActionPdf = add(ReportTexts::ExportPdf, [this] { ExportPdfExecute(); });
        bar->addSeparator();
        // The preview widget counts pages from 1.
        add(ReportTexts::FirstPage, [this] { preview_->setCurrentPage(1); });
        add(ReportTexts::PreviousPage,
            [this] { preview_->setCurrentPage(preview_->currentPage() - 1); });
        add(ReportTexts::NextPage,
            [this] { preview_->setCurrentPage(preview_->currentPage() + 1); });
        add(ReportTexts::LastPage, [this] { preview_->setCurrentPage(preview_->pageCount()); });
        bar->addSeparator();
        add(ReportTexts::ZoomIn, [this] { preview_->zoomIn(); });
        add(ReportTexts::ZoomOut, [this] { preview_->zoomOut(); });
        add(ReportTexts::WholePage, [this] { preview_->fitInView(); });
        add(ReportTexts::PageWidth, [this] { preview_->fitToWidth(); });
        bar->addSeparator();
        ActionClose = add(ReportTexts::Close, [this] { reject(); });
    }
    resize(900, 1000);
    // Asks for a repaint, which raises paintRequested; the connection above has to exist by then.
    if (preview_)
        preview_->updatePreview();
}

QAction* ReportPreview::AddAction(ReportTexts::Text text, const std::function<void()>& handler) {
    // The dialog is the parent, so it owns the action whether or not a tool bar shows it.
    auto* action = new QAction(ReportTexts::Get(text, spanish_), this);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

// May be called again: the table and sheet name are replaced, while the action is created once.
void ReportPreview::OfferSpreadsheet(const QList<QStringList>& table, const QString& sheetName) {
    table_ = table;
    sheetName_ = sheetName;
    // Without a tool bar there is no PDF action to stand next to, and the spreadsheet is not
    // offered.
    if (ActionSpreadsheet || !ActionPdf)
        return;
    ActionSpreadsheet =
        AddAction(ReportTexts::ExportSpreadsheet, [this] { ExportSpreadsheetExecute(); });
    if (auto* bar = findChild<QToolBar*>()) {
        // Right after the PDF export.
        const QList<QAction*> actions = bar->actions();
        const qsizetype pdf = actions.indexOf(ActionPdf);
        // With print at 0, PDF at 1 and a separator at 2, the new action goes in before the
        // separator. Past the end, `value` gives null and the action is appended.
        bar->insertAction(actions.value(pdf + 1), ActionSpreadsheet);
    }
}

void ReportPreview::Paint(QPrinter* target) {
    ReportPainter::PaintPages(*target, pages_);
}

// Prints through a printer of its own, so choices made in the print dialog leave the preview's
// printer alone. The page format is set first, so the dialog opens with it.
void ReportPreview::PrintExecute() {
    QPrinter target(QPrinter::HighResolution);
    ReportPainter::PreparePrinter(target, document_);
    QPrintDialog dialog(&target, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Paint(&target);
}

// True only when the file was written. A cancelled choice gives false without a message; a failed
// write also shows the error.
bool ReportPreview::ExportPdfExecute() {
    const QString path = ChoosePdfFile ? ChoosePdfFile() : QString();
    if (path.isEmpty())
        return false;
    // Passes the pages already laid out, which keeps the printing time shown in the preview.
    if (ReportPainter::WritePdf(document_, pages_, path))
        return true;
    if (ShowError)
        ShowError(ReportTexts::Get(ReportTexts::PdfNotWritten, spanish_));
    return false;
}

bool ReportPreview::ExportSpreadsheetExecute() {
    // The action's presence shows that a table was offered; without it there is nothing to write.
    if (!ActionSpreadsheet)
        return false;
    const QString path = ChooseSpreadsheetFile ? ChooseSpreadsheetFile() : QString();
    if (path.isEmpty())
        return false;
    if (SpreadsheetWriter::Write(path, SpreadsheetWriter::SheetName(sheetName_), table_))
        return true;
    if (ShowError)
        ShowError(ReportTexts::Get(ReportTexts::SpreadsheetNotWritten, spanish_));
    return false;
}

} // namespace tess
