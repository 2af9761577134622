/*
 * Moves a numbered table between database rows and controller records, leaving the body format to
 * derived classes. Build looks a number up in a snapshot of the table and hands its row to
 * BodyFor; Store decodes an answer through RowFromBody, writes members and row, then updates the
 * snapshot. Both open the snapshot on first use. A read ends with Finish, which writes the rows
 * kept back and closes, whereas Close alone drops them.
 */
#include "common/records/TNumberedTableRecord.h"

#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowWriter.h"
#include "common/records/TRecordTransaction.h"

namespace tess {

// Only a reference to the kind is kept, so the kind must outlive the record.
TNumberedTableRecord::TNumberedTableRecord(const Kind& kind, QSqlDatabase db)
    : kind_(kind), db_(db), pending_(QString::fromLatin1(kind.table),
                                     QString::fromLatin1(kind.idColumn), kind.infoIndex) {}

void TNumberedTableRecord::Open() {
    rows_.Open(db_, RowQuery(), {}, kind_.infoIndex);
    byId_.clear();
    const QString idColumn = QString::fromLatin1(kind_.idColumn);
    // The rows are in id order and the first row of an id wins, as a walk in step with the
    // numbers would find it; ids outside the table are never sent.
    for (const TRecordRow& row : rows_.Rows()) {
        const int id = row.value(idColumn).toInt();
        if (!byId_.contains(id))
            byId_.insert(id, row);
    }
}

void TNumberedTableRecord::Close() {
    rows_.Close();
    byId_.clear();
    pending_.Clear();
    CloseMembers();
}

void TNumberedTableRecord::StoreMembers(int, const TRecordBody&) {}

void TNumberedTableRecord::CloseMembers() {}

TRecordBody TNumberedTableRecord::Build(int number) {
    try {
        if (!IsOpen())
            Open();
        // BodyFor gets a pointer into byId_, which must not be kept beyond the call: a later Store
        // or Close changes the hash.
        const auto row = byId_.constFind(number);
        return BodyFor(number, row == byId_.cend() ? nullptr : &*row);
    } catch (...) {
        TRecordError::Rethrow(kind_.infoIndex);
    }
}

QByteArray TNumberedTableRecord::Frame(int number) {
    return TRecordFrame::Build(kind_.code, Index(number), Build(number));
}

bool TNumberedTableRecord::Store(int number, const QByteArray& answer) {
    // The report covers a single Store call, so a caller has to read it before storing the next
    // record.
    report_.Clear();
    try {
        const TRecordBody body = TRecordFrame::AnswerBody(kind_.code, answer, kind_.infoIndex);
        if (number < FirstNumber() || number > LastNumber())
            throw TRecordError(kind_.infoIndex,
                               QStringLiteral("record %1 out of range").arg(number));
        if (body.Byte(0) == 0)
            return false;
        if (!IsOpen())
            Open();
        TRecordRow row = RowFromBody(body);
        const QString labelColumn = QString::fromLatin1(kind_.labelColumn);
        if (row.value(labelColumn).toString().isEmpty())
            row[labelColumn] = QString::fromLatin1(kind_.defaultLabel) + QString::number(number);
        const bool exists = byId_.contains(number);
        StoreMembers(number, body);
        WriteRow(number, row, exists);
        // The id joins the row only after WriteRow, which lists the row's keys as columns and puts
        // the id column in front itself; set earlier, it would appear twice in the insert.
        row[QString::fromLatin1(kind_.idColumn)] = number;
        byId_.insert(number, row);
        return true;
    } catch (...) {
        TRecordError::Rethrow(kind_.infoIndex);
    }
}

void TNumberedTableRecord::WriteRow(int number, const TRecordRow& row, bool exists) {
    if (kind_.applyAtEnd) {
        pending_.Put(number, row, exists);
        return;
    }
    const QString table = QString::fromLatin1(kind_.table);
    const QString idColumn = QString::fromLatin1(kind_.idColumn);
    // An update that finds no row and the insert that follows commit together.
    TRecordTransaction transaction(db_, kind_.infoIndex);
    const TRecordRowWriter writer(db_, kind_.infoIndex);
    const QStringList columns = row.keys();
    // The flag comes from the snapshot, so the row may have gone since: an update that touches 0
    // rows falls through to the insert.
    if (!exists || writer.Update(table, columns, row, {idColumn}, {{idColumn, number}}) == 0) {
        TRecordRow inserted = row;
        inserted[idColumn] = number;
        writer.Insert(table, QStringList{idColumn} << columns, inserted);
    }
    transaction.Commit();
}

void TNumberedTableRecord::Finish() {
    try {
        pending_.Apply(db_);
    } catch (...) {
        // Close also empties the kept rows, so a refused batch is not carried into the next read.
        Close();
        TRecordError::Rethrow(kind_.infoIndex);
    }
    Close();
}

} // namespace tess
