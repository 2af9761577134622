/*
 * Turns rows of T_OPERATEURS_OPR into operator records for the controllers. The first Build reads
 * the whole table and indexes it by OPR_ID; later calls answer from that snapshot until Close, so
 * operators changed meanwhile appear only after a new Open. Frame wraps the body under the
 * zero-based index.
 */
#include "common/records/TOperatorRecord.h"

#include "common/records/RecordWords.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"

namespace tess {

using L = TRecordLayout;

// Bytes 21 and 22, between the sector mask and the code, have no field here because BodyFromRow
// writes the operator number there itself.
const TRecordLayout& TOperatorRecord::Layout() {
    static const TRecordLayout layout{
        L::TextField(0, 17, "OPR_LIBELLE"),
        L::SectorMaskField(17, "SECTEURS"),
        L::TextField(23, 7, "OPR_CODE"),
        L::LetterField(30, "OPR_DROITS"),
    };
    return layout;
}

QString TOperatorRecord::Query() {
    return QStringLiteral("SELECT OPR_ID, OPR_LIBELLE, SECTEURS, OPR_CODE, OPR_DROITS"
                          " FROM T_OPERATEURS_OPR ORDER BY OPR_ID");
}

TRecordBody TOperatorRecord::DefaultBody() {
    return TRecordBody(Length);
}

// Operator 5, for instance, gets 5 in byte 21 and 0 in byte 22.
TRecordBody TOperatorRecord::BodyFromRow(const TRecordRow& row) {
    TRecordBody body = DefaultBody();
    Layout().Fill(row, body);
    // The controllers keep the operator number low byte first, unlike every other number.
    RecordWords::PutLowByteFirst16(body, NumberOffset, row.value(QStringLiteral("OPR_ID")).toInt());
    return body;
}

TOperatorRecord::TOperatorRecord(QSqlDatabase applicationDb) : db_(applicationDb) {}

void TOperatorRecord::Open() {
    rows_.Open(db_, Query(), {}, InfoIndex);
    byNumber_.clear();
    for (const TRecordRow& row : rows_.Rows())
        byNumber_.insert(row.value(QStringLiteral("OPR_ID")).toInt(), row);
}

void TOperatorRecord::Close() {
    rows_.Close();
    byNumber_.clear();
}

TRecordBody TOperatorRecord::Build(int n) {
    try {
        if (!IsOpen())
            Open();
        const auto row = byNumber_.constFind(n);
        return row == byNumber_.cend() ? DefaultBody() : BodyFromRow(*row);
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

QByteArray TOperatorRecord::Frame(int n) {
    return TRecordFrame::Build(Code, n - 1, Build(n));
}

} // namespace tess
