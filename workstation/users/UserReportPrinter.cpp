/*
 * Joins the query builders, the database reads and the report builders into finished documents,
 * then hands each one to the Show callback. Data is fully read before anything is displayed, so
 * the preview does not depend on an open query. A failed read leaves as an exception before Show
 * is reached.
 */
#include "workstation/users/UserReportPrinter.h"

#include "workstation/reports/ReportPreview.h"
#include "workstation/users/UserListReport.h"
#include "workstation/users/UserReportData.h"
#include "workstation/users/UserSheetReport.h"

#include <QApplication>

namespace tess {

namespace {

// The database-wait cursor while a document is made; the former cursor comes back at its end,
// whatever ends it.
struct DocumentCursor {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives that on return and on an exception alike.
    DocumentCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~DocumentCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

UserReportPrinter::UserReportPrinter() {
    // exec blocks until the preview closes, which lets the dialog live on the stack and refer to
    // the caller's document.
    Show = [](const ReportDocument& document, bool spanish, QWidget* parent) {
        ReportPreview preview(document, spanish, parent);
        preview.exec();
    };
}

ReportDocument UserReportPrinter::ListDocument(QSqlDatabase& db, const UserListSettings& settings,
                                               const SiteOperator& op) {
    // It must be a named local: an unnamed temporary would restore the cursor at once.
    DocumentCursor cursor;
    const QList<UserListReportRow> rows =
        UserReportData::ReadList(db, BuildListReportQuery(settings, op));
    return UserListReport::Build(UserReportData::ReadSiteName(db), rows);
}

ReportDocument UserReportPrinter::SheetDocument(QSqlDatabase& db, qint32 number,
                                                const SiteOperator& op) {
    DocumentCursor cursor;
    // A user who was not found raises no error here; Build receives a sheet whose `found` is
    // false.
    return UserSheetReport::Build(UserReportData::ReadSheet(db, BuildUserSheetQueries(number, op)));
}

void UserReportPrinter::PrintList(QSqlDatabase& db, const UserListSettings& settings,
                                  const SiteOperator& op, bool spanish, QWidget* parent) {
    const ReportDocument document = ListDocument(db, settings, op);
    // Calling an empty std::function would throw, so a cleared Show means the document is built
    // but not displayed.
    if (Show)
        Show(document, spanish, parent);
}

void UserReportPrinter::PrintSheet(QSqlDatabase& db, qint32 number, const SiteOperator& op,
                                   bool spanish, QWidget* parent) {
    const ReportDocument document = SheetDocument(db, number, op);
    if (Show)
        Show(document, spanish, parent);
}

} // namespace tess
