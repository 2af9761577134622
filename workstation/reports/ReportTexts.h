#pragma once

#include <QString>

namespace tess {

// The texts of the report preview in the workstation's language: French, or Spanish for the
// language code "ESP". The printed reports keep their own texts.
class ReportTexts {
public:
    enum Text {
        PreviewCaption,
        Print,
        ExportPdf,
        ZoomIn,
        ZoomOut,
        WholePage,
        PageWidth,
        FirstPage,
        PreviousPage,
        NextPage,
        LastPage,
        Close,
        PdfFilter,
        PdfNotWritten,
        ExportSpreadsheet,
        SpreadsheetFilter,
        SpreadsheetNotWritten,
        TextCount
    };

    static bool IsSpanish(const QString& languageCode);
    static QString Get(Text text, bool spanish);
};

} // namespace tess
