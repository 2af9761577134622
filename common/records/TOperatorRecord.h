#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordLayout.h"
#include "common/records/TRecordRowSet.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>

namespace tess {

// The operator record (table 0x16, 31 bytes): the workstation's operators, from the
// application database, so every site's controllers get the same ones. 64 records, record n
// for operator n, index n - 1; a number without operator is an empty label and zeros. Written
// only: no controller is ever asked for this table.
class TOperatorRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcOperators;
    static constexpr int Length = 31;
    static constexpr int Count = 64;
    // `lstInfos` 41 "BD erreur opérateurs".
    static constexpr int InfoIndex = 41;
    static constexpr int NumberOffset = 21;

    // The label, sector mask, code and rights letter; the number travels low byte first.
    static const TRecordLayout& Layout();
    static QString Query();
    static TRecordBody DefaultBody();
    // The body of one T_OPERATEURS_OPR row; labels over 16 and codes over 6 characters are cut
    // to their slots. An empty rights letter throws std::out_of_range.
    static TRecordBody BodyFromRow(const TRecordRow& row);

    // `applicationDb`: the connection to the application database.
    explicit TOperatorRecord(QSqlDatabase applicationDb);

    // Reads the operators; throws TRecordError (lstInfos 41).
    void Open();
    void Close();
    bool IsOpen() const { return rows_.IsOpen(); }

    // Record n = 1 to 64: operator n's body, or the empty body.
    TRecordBody Build(int n);
    QByteArray Frame(int n);

private:
    QSqlDatabase db_;
    TRecordRowSet rows_;
    QHash<int, TRecordRow> byNumber_;
};

} // namespace tess
