#pragma once

#include "common/records/TNumberedTableRecord.h"
#include "common/records/TRecordLayout.h"

namespace tess {

// The sector record (table 0x0F, 52 bytes): validity letter and label of sector n, index n - 1,
// 32 records. Bytes 20 to 51 always carry the 32 default condition letters "I"; nothing reads
// them back. A read keeps the SECTEURS rows until Finish, after the 32nd record.
class TSectorRecord : public TNumberedTableRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcSectors;
    static constexpr int Length = 52;
    static constexpr int Count = 32;
    // `lstInfos` 35 "BD erreur secteurs".
    static constexpr int InfoIndex = 35;
    static constexpr int ConditionsOffset = 20;
    static constexpr int Conditions = 32;

    static const Kind& SectorKind();
    static const TRecordLayout& Layout();
    static QString Query();
    static TRecordBody DefaultBody();
    // The body of one SECTEURS row (the sector editor's live update too); an empty validity
    // letter throws std::out_of_range.
    static TRecordBody BodyFromRow(const TRecordRow& row);

    explicit TSectorRecord(QSqlDatabase db);

    QString RowQuery() const override { return Query(); }

protected:
    TRecordBody BodyFor(int number, const TRecordRow* row) override;
    TRecordRow RowFromBody(const TRecordBody& body) const override;
};

} // namespace tess
