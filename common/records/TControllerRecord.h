#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordLayout.h"
#include "common/records/TRecordRow.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tess {

// What the eight controller records share: each is built from, and stored into, the CENTRALES
// row of controller k (`CONFIG_NUM` = k) through its own query, with record index 0; step s of
// transfer function 1 carries table code s. A derived record lists its plain fields and packs
// its special ones (controller number, mains delay, time zone, dates).
class TControllerRecord {
public:
    virtual ~TControllerRecord() = default;

    TTableCode Code() const { return code_; }
    // Step 1 to 8 of function 1 (the table code).
    int Step() const { return static_cast<int>(code_); }
    int BodyLength() const;
    // `lstInfos` 20 to 27: the table's error text.
    int InfoIndex() const { return 19 + Step(); }
    // `lstTextes` 188 to 195: the step's progress text.
    int ProgressTextIndex() const { return 187 + Step(); }
    // The query of the step, the controller number bound to its one parameter.
    QString Query() const;

    // The body from controller k's row; an empty letter column (a missing row included) or a
    // database error throws TRecordError with the step's `lstInfos` index.
    TRecordBody Build(QSqlDatabase db, int controller) const;
    // The record frame (index 0) of that body.
    QByteArray Frame(QSqlDatabase db, int controller) const;
    // The body from a row already read (the edition windows); throws std::out_of_range for an
    // empty letter column.
    TRecordBody BuildFromRow(const TRecordRow& row, int controller) const;

    // The columns a received body gives, in the order they are stored.
    TRecordRow RowFromBody(const TRecordBody& body) const;
    QStringList StoredColumns(const TRecordRow& row) const;
    // Writes a received answer into controller k's row at once. A short answer, a missing row
    // or a database error throws TRecordError; the row then keeps its values.
    void Store(QSqlDatabase db, int controller, const QByteArray& answer) const;

protected:
    TControllerRecord(TTableCode code, QString selectColumns, TRecordLayout layout);

    // The fields a derived record packs itself.
    virtual void FillSpecial(const TRecordRow& row, int controller, TRecordBody& body) const;
    // Adds the special columns a received body gives (stored after the plain ones).
    virtual void ReadSpecial(const TRecordBody& body, TRecordRow& row) const;

private:
    TTableCode code_;
    QString selectColumns_;
    TRecordLayout layout_;
};

} // namespace tess
