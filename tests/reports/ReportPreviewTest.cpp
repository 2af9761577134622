// The report preview built without being shown: its pages, its tool bar in French and Spanish,
// and its PDF and spreadsheet exports with the save dialogs replaced.
#include "workstation/reports/ReportPreview.h"

#include "tests/support/WorkbookReader.h"

#include <QAction>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Each band is 200 mm high, so the two can't share a page: portrait A4 leaves 297 - 2 x 10 = 277
// mm. Landscape leaves 190 mm, less than one band, and a band that is too tall still gets a page
// of its own.
ReportDocument TwoPages() {
    ReportDocument document;
    document.name = "Essai";
    document.AddBand(ReportBandKind::Detail, 200).Text(QRectF(0, 0, 50, 6), "one");
    document.AddBand(ReportBandKind::Detail, 200).Text(QRectF(0, 0, 50, 6), "two");
    return document;
}

// Separators are skipped so that a position in the list counts buttons. Without a tool bar the
// list is empty.
QStringList ToolTexts(const ReportPreview& preview) {
    QStringList texts;
    if (auto* bar = preview.findChild<QToolBar*>())
        for (QAction* action : bar->actions())
            if (!action->isSeparator())
                texts << action->text();
    return texts;
}

TEST(ReportPreviewTest, ShowsTheLaidOutPagesWithItsOwnToolBar) {
    ReportPreview preview(TwoPages(), false);
    // Stops the test before the widget is used if the pages are wrong.
    ASSERT_EQ(preview.Pages().size(), 2);
    ASSERT_NE(preview.PreviewWidget(), nullptr);
    EXPECT_EQ(preview.PreviewWidget()->pageCount(), 2);
    EXPECT_EQ(preview.windowTitle(), QString::fromUtf8("Aperçu avant impression - Essai"));
    const QStringList texts = ToolTexts(preview);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{"Imprimer", "Exporter en PDF"}));
    EXPECT_EQ(texts.last(), "Fermer");
    EXPECT_EQ(preview.printer()->pageLayout().orientation(), QPageLayout::Portrait);
    // The layout adds the 10 mm margins itself, so the printer must measure from the corner of the
    // paper or they would count twice.
    EXPECT_TRUE(preview.printer()->fullPage());
}

TEST(ReportPreviewTest, SpanishToolBarAndLandscapePages) {
    ReportDocument document = TwoPages();
    document.orientation = QPageLayout::Landscape;
    // IsSpanish turns the language code into the flag the constructor takes; the other tests pass
    // false for French.
    ReportPreview preview(document, ReportTexts::IsSpanish("ESP"));
    const QStringList texts = ToolTexts(preview);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{"Imprimir", "Exportar a PDF"}));
    EXPECT_EQ(texts.last(), "Cerrar");
    EXPECT_EQ(preview.printer()->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_FALSE(ReportTexts::IsSpanish("FRA"));
}

TEST(ReportPreviewTest, PdfExportWritesTheChosenFileAndReportsAFailure) {
    QTemporaryDir dir;
    ReportPreview preview(TwoPages(), false);
    QStringList errors;
    // Failures land in a list instead of a message box that would wait for a user.
    preview.ShowError = [&errors](const QString& text) { errors << text; };

    // An empty name is a cancelled dialog: nothing is exported, and the later check of errors
    // shows that nothing was reported either.
    preview.ChoosePdfFile = [] { return QString(); };
    EXPECT_FALSE(preview.ExportPdfExecute());

    const QString path = dir.filePath("essai.pdf");
    preview.ChoosePdfFile = [path] { return path; };
    // Goes through the action, so its connection to the export is tested too.
    preview.ActionPdf->trigger();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    EXPECT_TRUE(errors.isEmpty());

    // The folder does not exist, so the file can't be created.
    preview.ChoosePdfFile = [&dir] { return dir.filePath("none/essai.pdf"); };
    EXPECT_FALSE(preview.ExportPdfExecute());
    EXPECT_EQ(errors, QStringList{QString::fromUtf8("Le fichier PDF n'a pas pu être écrit.")});
}

TEST(ReportPreviewTest, SpreadsheetExportOnlyOnceATableIsOffered) {
    QTemporaryDir dir;
    ReportPreview preview(TwoPages(), false);
    QStringList errors;
    preview.ShowError = [&errors](const QString& text) { errors << text; };
    const QString path = dir.filePath("essai.xlsx");
    preview.ChooseSpreadsheetFile = [path] { return path; };
    // Until a table is offered there is no action, and a direct call returns false although the
    // chooser has a valid path ready.
    EXPECT_EQ(preview.ActionSpreadsheet, nullptr);
    EXPECT_FALSE(preview.ExportSpreadsheetExecute());
    EXPECT_FALSE(QFile::exists(path));

    // The second argument names the sheet. Slashes and colons are not allowed in a sheet name, so
    // 14/12/2026 10:20:30 becomes 14-12-2026 10-20-30.
    preview.OfferSpreadsheet({{"Nom", "Zone"}, {QString::fromUtf8("Désiré"), "Hall"}},
                             "14/12/2026 10:20:30");
    ASSERT_NE(preview.ActionSpreadsheet, nullptr);
    EXPECT_EQ(ToolTexts(preview).mid(0, 3),
              (QStringList{"Imprimer", "Exporter en PDF", "Exporter en tableur"}));
    preview.ActionSpreadsheet->trigger();
    const Workbook book = Workbook::Read(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.sheetNames, QStringList{"14-12-2026 10-20-30"});
    EXPECT_EQ(book.rows,
              (QList<QStringList>{{"Nom", "Zone"}, {QString::fromUtf8("Désiré"), "Hall"}}));
    EXPECT_TRUE(errors.isEmpty());

    // Same missing folder as for the PDF; the single entry in errors also shows that the earlier
    // export added none.
    preview.ChooseSpreadsheetFile = [&dir] { return dir.filePath("none/essai.xlsx"); };
    EXPECT_FALSE(preview.ExportSpreadsheetExecute());
    EXPECT_EQ(errors, QStringList{QString::fromUtf8("Le classeur n'a pas pu être écrit.")});
}

} // namespace
} // namespace tess::test
