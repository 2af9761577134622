#pragma once

#include "workstation/reports/ReportDocument.h"
#include "workstation/sitedb/SiteOperator.h"
#include "workstation/users/UserListSettings.h"

#include <QSqlDatabase>
#include <functional>

class QWidget;

namespace tess {

// Runs the two user reports: reads their rows on the site connection under the wait cursor,
// builds the document, brings the cursor back and shows the preview (modal; returns when it
// closes). A failed read throws for the application's handler, the cursor restored.
class UserReportPrinter {
public:
    UserReportPrinter();

    // Shows a built document: the report preview by default (French, or Spanish when
    // `spanish`). Tests replace it to keep the document instead.
    std::function<void(const ReportDocument& document, bool spanish, QWidget* parent)> Show;

    // "Imprimer" of the tool menu: the users of the list's settings in number order.
    void PrintList(QSqlDatabase& db, const UserListSettings& settings, const SiteOperator& op,
                   bool spanish, QWidget* parent);
    // "Imprimer" of the context menu: the sheet of user `number`.
    void PrintSheet(QSqlDatabase& db, qint32 number, const SiteOperator& op, bool spanish,
                    QWidget* parent);

    static ReportDocument ListDocument(QSqlDatabase& db, const UserListSettings& settings,
                                       const SiteOperator& op);
    static ReportDocument SheetDocument(QSqlDatabase& db, qint32 number, const SiteOperator& op);
};

} // namespace tess
