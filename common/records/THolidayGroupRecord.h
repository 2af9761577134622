#pragma once

#include "common/records/TNumberedTableRecord.h"

#include <QDate>
#include <QMap>

namespace tess {

// The holiday group record (table 0x12, 162 bytes, 100 records): group n's validity, label and
// sector mask, then up to 20 periods of 7 bytes (start yy mm dd, end yy mm dd, repetition).
// Record n stands for group n, index n - 1. A read replaces the periods of each received group
// at once, statement by statement, and keeps the group rows until Finish.
class THolidayGroupRecord : public TNumberedTableRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcHolidayGroups;
    static constexpr int Length = 162;
    static constexpr int Count = 100;
    // `lstInfos` 39 "BD erreur jours fériés".
    static constexpr int InfoIndex = 39;
    static constexpr int PeriodsOffset = 22;
    static constexpr int PeriodSize = 7;
    static constexpr int Periods = 20;

    static const Kind& HolidayKind();
    static QString Query();
    // The group's periods, each group's in a fixed order (start, then end).
    static QString PeriodQuery();
    static TRecordBody DefaultBody();
    // The body of a group row and its period rows in period-query order (the holiday editor's
    // live update too); periods after the 20th are not sent. An empty validity letter throws
    // std::out_of_range.
    static TRecordBody BodyFromRows(const TRecordRow& row, const TRecordRows& periods);
    // Three bytes yy, mm, dd as the date 20yy-mm-dd; invalid for three zero bytes or bytes
    // that give no date.
    static QDate HolidayDate(const TRecordBody& body, int offset);

    // `memberDb` runs the period statements (the site's second connection); an invalid one
    // means `db`.
    explicit THolidayGroupRecord(QSqlDatabase db, QSqlDatabase memberDb = QSqlDatabase());

    QString RowQuery() const override { return Query(); }

protected:
    TRecordBody BodyFor(int number, const TRecordRow* row) override;
    TRecordRow RowFromBody(const TRecordBody& body) const override;
    void StoreMembers(int number, const TRecordBody& body) override;
    void CloseMembers() override;

private:
    void InsertPeriod(int number, int period, const TRecordBody& body);

    QSqlDatabase memberDb_;
    bool periodsOpen_ = false;
    QMap<int, TRecordRows> periodsByGroup_;
};

} // namespace tess
