#pragma once

#include "common/records/TNumberedTableRecord.h"
#include "common/records/TRecordLayout.h"

namespace tess {

// The anti-passback zone record (table 0x0B, 30 bytes): zone n's settings, index n - 1, 16
// records. A zone without row carries the schema's column defaults. A read keeps the
// T_ANTIPASSBACK_APB rows until Finish, after the 16th record.
class TApbZoneRecord : public TNumberedTableRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcApbZones;
    static constexpr int Length = 30;
    static constexpr int Count = 16;
    // `lstInfos` 36 "BD erreur Zones APB".
    static constexpr int InfoIndex = 36;
    static constexpr int DelayOffset = 23;
    static constexpr int ThresholdOffset = 28;

    static const Kind& ZoneKind();
    // The one-byte fields; the delay and the threshold travel as 16-bit numbers.
    static const TRecordLayout& Layout();
    static QString Query();
    static TRecordBody DefaultBody();
    // The body of one zone row (the zone editor's live update too); an empty letter column
    // throws std::out_of_range.
    static TRecordBody BodyFromRow(const TRecordRow& row);

    explicit TApbZoneRecord(QSqlDatabase db);

    QString RowQuery() const override { return Query(); }

protected:
    TRecordBody BodyFor(int number, const TRecordRow* row) override;
    TRecordRow RowFromBody(const TRecordBody& body) const override;
};

} // namespace tess
