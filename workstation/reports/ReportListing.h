#pragma once

#include "workstation/reports/ReportDocument.h"

#include <QStringList>

namespace tess {

// The frame of a listing report: the title band ("Site : " + the site's name, an empty line,
// `title`, centred and bold), the page header (the column captions in `heading` over a rule)
// and the page footer (a rule when `footerRule`, the printing date and time at the left, "Page "
// and the page number at the right). The rows are then added as detail bands of `RowHeight`.
class ReportListing {
public:
    static constexpr double RowHeight = 5;

    static void AddFrame(ReportDocument& document, const QString& siteName, const QString& title,
                         const QStringList& captions, const QList<double>& widths,
                         const ReportStyle& heading, bool footerRule);
    // One row: a text per column.
    static void AddRow(ReportDocument& document, const QList<double>& widths,
                       const QStringList& texts, const ReportStyle& style = {});
};

} // namespace tess
