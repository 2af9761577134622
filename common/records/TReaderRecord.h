#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordLayout.h"
#include "common/records/TRecordRowSet.h"

#include <QByteArray>
#include <QSqlDatabase>

namespace tess {

// The reader record (table 0x0A, 60 bytes): the settings of one access reader. Transfer
// function 4 writes or reads 64 per controller, record n standing for reader number
// (k - 1) × 64 + n - 1, index n - 1, whether or not the site has a row for it.
class TReaderRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcReaders;
    static constexpr int Length = 60;
    static constexpr int Count = 64;
    // `lstInfos` 29 "BD erreur modules lecteurs prox".
    static constexpr int InfoIndex = 29;
    static constexpr int KeypadOffset = 57;
    static constexpr int KeypadAddressOffset = 58;

    // The LECTEURS columns every body carries, in body order (the keypad pair aside).
    static const TRecordLayout& Layout();
    // Controller k's reader rows in NUM_LECT order; k bound to the one parameter.
    static QString Query();
    // The body of a reader number without a row.
    static TRecordBody DefaultBody();
    // The body of one reader row (the reader editor's live update too); an empty letter column
    // throws std::out_of_range.
    static TRecordBody BodyFromRow(const TRecordRow& row);
    // The LECTEURS columns a received body gives, in store order.
    static TRecordRow RowFromBody(const TRecordBody& body);
    static QStringList StoredColumns();

    TReaderRecord(QSqlDatabase db, int controller);

    // Reads controller k's reader rows; throws TRecordError (lstInfos 29).
    void Open();
    void Close();
    bool IsOpen() const { return rows_.IsOpen(); }

    // Write direction, n = 1 to 64 in order: the rows are walked once in step with n, a row
    // going to the record whose number it matches; the others get the default body.
    TRecordBody Build(int n);
    QByteArray Frame(int n);

    // Read direction: stores the answer to request `index` into reader (k - 1) × 64 + index,
    // updating its row or appending one on bus index / 16 + 1. False when the controller has
    // no such reader (validity byte 0): nothing is stored. A short answer, an index outside
    // 0 to 63 or a database error throws TRecordError.
    bool Store(int index, const QByteArray& answer);

private:
    QSqlDatabase db_;
    int controller_;
    TRecordRowSet rows_;
    int cursor_ = 0;
};

} // namespace tess
