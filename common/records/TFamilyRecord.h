#pragma once

#include "common/records/TNumberedTableRecord.h"
#include "common/records/TRecordLayout.h"

namespace tess {

// The family record (table 0x0E, 36 bytes): the shared access rights of family f. Families
// count from 0: the 100 records stand for families 0 to 99 and the record index is the family
// number itself, so every number this class takes is a FAM_ID. A read writes each family at
// once, before the next record is asked for.
class TFamilyRecord : public TNumberedTableRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcFamilies;
    static constexpr int Length = 36;
    static constexpr int Count = 100;
    // `lstInfos` 40 "BD erreur familles".
    static constexpr int InfoIndex = 40;
    static constexpr int LiftOffset = 26;
    static constexpr int CrisisLiftOffset = 27;
    // The lift choice of a family that names its lift group (GRA_ID).
    static constexpr int LiftGroupChoice = 2;

    static const Kind& FamilyKind();
    // The fields packed as they are; the constants and the lift bytes are the record's own.
    static const TRecordLayout& Layout();
    static QString Query();
    static TRecordBody DefaultBody();
    // The body of one family row (the family editor's live update too); an empty validity
    // letter throws std::out_of_range.
    static TRecordBody BodyFromRow(const TRecordRow& row);

    explicit TFamilyRecord(QSqlDatabase db);

    QString RowQuery() const override { return Query(); }

protected:
    TRecordBody BodyFor(int number, const TRecordRow* row) override;
    TRecordRow RowFromBody(const TRecordBody& body) const override;
};

} // namespace tess
