#pragma once

#include "workstation/reports/ReportDocument.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace tess {

// One laid-out page: every item at its place on the page (millimetres from the page's top left
// corner), fields filled in, in the order of the bands and of their items.
struct ReportPage {
    QList<ReportItem> items;
    // The texts of the page's text items, in order.
    QStringList Texts() const;
};

// Lays a document's bands onto pages, without a device: the title bands first, the page
// headers at the top of each page, the detail bands in order on as many pages as they need, a
// band that does not fit above the page footers starting the next page (a band taller than a
// page stands alone on its page), the page footers at the bottom of each page. A document
// without bands still gives one (empty) page.
class ReportLayout {
public:
    static QList<ReportPage> Lay(const ReportDocument& document, const QDateTime& printedAt);
    // The texts of every page, page after page.
    static QStringList Texts(const QList<ReportPage>& pages);
    // How the printing date and time print: "14/12/2026 18:30:05".
    static QString DateTimeText(const QDateTime& value);
};

} // namespace tess
