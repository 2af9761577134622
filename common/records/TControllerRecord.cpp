/*
 * Carries a controller's settings both ways between its CENTRALES row and a record body. Going
 * out, Frame calls Build, which reads the row and hands it to BuildFromRow; coming back, Store
 * checks the answer, turns it into columns and updates the same row. In both directions the layout
 * handles the plain fields first and a virtual hook then handles the special ones. Build and Store
 * report their failures under the step's own error text.
 */
#include "common/records/TControllerRecord.h"

#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowSet.h"
#include "common/records/TRecordRowWriter.h"

#include <utility>

namespace tess {

namespace {
const QString kKeyColumn = QStringLiteral("CONFIG_NUM");
} // namespace

TControllerRecord::TControllerRecord(TTableCode code, QString selectColumns, TRecordLayout layout)
    : code_(code), selectColumns_(std::move(selectColumns)), layout_(std::move(layout)) {}

int TControllerRecord::BodyLength() const {
    return TRecordFrame::BodyLength(code_);
}

QString TControllerRecord::Query() const {
    return QStringLiteral("SELECT ") + selectColumns_ +
           QStringLiteral(" FROM CENTRALES WHERE CONFIG_NUM = ?");
}

TRecordBody TControllerRecord::Build(QSqlDatabase db, int controller) const {
    try {
        const TRecordRows rows = TRecordRowSet::Read(db, Query(), {controller}, InfoIndex());
        // A missing row becomes an empty one, so it fails on the first letter column, while a
        // record without letters can still be built.
        return BuildFromRow(rows.isEmpty() ? TRecordRow() : rows.first(), controller);
    } catch (...) {
        // Rethrow must not return, since Build has no body to give after it.
        TRecordError::Rethrow(InfoIndex());
    }
}

QByteArray TControllerRecord::Frame(QSqlDatabase db, int controller) const {
    return TRecordFrame::Build(code_, 0, Build(db, controller));
}

TRecordBody TControllerRecord::BuildFromRow(const TRecordRow& row, int controller) const {
    TRecordBody body(BodyLength());
    layout_.Fill(row, body);
    FillSpecial(row, controller, body);
    return body;
}

TRecordRow TControllerRecord::RowFromBody(const TRecordBody& body) const {
    TRecordRow row;
    layout_.Read(body, row);
    ReadSpecial(body, row);
    return row;
}

// Plain columns come first, then whatever ReadSpecial added. A special column that ReadSpecial
// leaves out of the row is not listed, so the update keeps its stored value.
QStringList TControllerRecord::StoredColumns(const TRecordRow& row) const {
    QStringList columns = layout_.Columns();
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (!columns.contains(it.key()))
            columns << it.key();
    }
    return columns;
}

void TControllerRecord::Store(QSqlDatabase db, int controller, const QByteArray& answer) const {
    try {
        // The answer is decoded completely before the writer is made, so a malformed one fails
        // with the row untouched.
        const TRecordBody body = TRecordFrame::AnswerBody(code_, answer, InfoIndex());
        const TRecordRow row = RowFromBody(body);
        const TRecordRowWriter writer(db, InfoIndex());
        const int changed = writer.Update(QStringLiteral("CENTRALES"), StoredColumns(row), row,
                                          {kKeyColumn}, {{kKeyColumn, controller}});
        // The site has no row for this controller: nothing could be stored.
        if (changed == 0)
            throw TRecordError(
                InfoIndex(), QStringLiteral("no CENTRALES row for controller %1").arg(controller));
    } catch (...) {
        TRecordError::Rethrow(InfoIndex());
    }
}

// Doing nothing is the right default for records whose layout already covers all their fields.
void TControllerRecord::FillSpecial(const TRecordRow&, int, TRecordBody&) const {}

void TControllerRecord::ReadSpecial(const TRecordBody&, TRecordRow&) const {}

} // namespace tess
