#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordPendingRows.h"
#include "common/records/TRecordReport.h"
#include "common/records/TRecordRowSet.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>

namespace tess {

// What the sector, anti-passback zone, family, schedule and holiday group records share: a fixed
// count of records, one per number of the table whether or not the site has a row for it, the
// record index being the number less the table's first number; a row carries a validity letter
// in byte 0 and its label at bytes 1 to 17. A read stores the records whose byte 0 is not 0,
// with a default label for an empty one, and never deletes a row; depending on the table the
// rows are written at once or kept until Finish, after the last record.
class TNumberedTableRecord {
public:
    struct Kind {
        TTableCode code;
        int count;
        int firstNumber; // number of record index 0: 1, or 0 for families
        const char* table;
        const char* idColumn;
        const char* labelColumn;
        const char* defaultLabel; // stored for an empty received label, followed by the number
        int infoIndex;            // `lstInfos` text of the table's query and row failures
        bool applyAtEnd;          // rows written by Finish, else each at once
    };

    static constexpr int LabelOffset = 1;
    static constexpr int LabelWidth = 17;
    static constexpr int SectorOffset = 18;

    virtual ~TNumberedTableRecord() = default;

    const Kind& TableKind() const { return kind_; }
    TTableCode TableCode() const { return kind_.code; }
    int RecordCount() const { return kind_.count; }
    int FirstNumber() const { return kind_.firstNumber; }
    int LastNumber() const { return kind_.firstNumber + kind_.count - 1; }
    int Index(int number) const { return number - kind_.firstNumber; }
    int TableInfoIndex() const { return kind_.infoIndex; }
    virtual QString RowQuery() const = 0;

    // Reads the table's rows (the snapshot of a read); throws TRecordError.
    void Open();
    // Drops the rows and, for a read stopped before its last record, the rows kept for Finish.
    void Close();
    bool IsOpen() const { return rows_.IsOpen(); }

    // Write direction: the body of number `number` from its row, or the default body.
    TRecordBody Build(int number);
    QByteArray Frame(int number);

    // Read direction: stores the answer for number `number`. False when byte 0 is 0: nothing
    // is stored. A short answer, a number outside the table or a row the database refuses
    // throws TRecordError; a member statement that fails is noted in Report() and the others
    // go on.
    bool Store(int number, const QByteArray& answer);
    // After the last record of a read: writes the rows kept until then (see Kind::applyAtEnd)
    // and closes. Throws TRecordError when the database refuses any of them.
    void Finish();
    // Rows stored but not yet written by Finish.
    int PendingRows() const { return pending_.Count(); }

    const TRecordReport& Report() const { return report_; }

protected:
    TNumberedTableRecord(const Kind& kind, QSqlDatabase db);

    // The body of `number`: from `row`, or the default body when `row` is null.
    virtual TRecordBody BodyFor(int number, const TRecordRow* row) = 0;
    // The columns a received body stores, label included as received (possibly empty).
    virtual TRecordRow RowFromBody(const TRecordBody& body) const = 0;
    // Writes what a received record carries besides its row (steps, periods).
    virtual void StoreMembers(int number, const TRecordBody& body);
    // Drops what the derived record read for the write direction.
    virtual void CloseMembers();

    QSqlDatabase& Database() { return db_; }
    TRecordReport& MutableReport() { return report_; }

private:
    void WriteRow(int number, const TRecordRow& row, bool exists);

    const Kind& kind_;
    QSqlDatabase db_;
    TRecordRowSet rows_;
    QHash<int, TRecordRow> byId_;
    TRecordPendingRows pending_;
    TRecordReport report_;
};

} // namespace tess
