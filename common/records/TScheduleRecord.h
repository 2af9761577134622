#pragma once

#include "common/records/TNumberedTableRecord.h"

#include <QMap>

namespace tess {

// The schedule record (167 bytes), shared by the user schedules (table 0x10, 128 records) and
// the automation schedules (table 0x11, 100 records): schedule n's validity, label, sector mask
// and holiday group, then up to 48 steps of 3 bytes (day line and activity, hour, minute) in day
// and time order. Record n stands for schedule n, index n - 1. A read replaces the steps of each
// received schedule at once, statement by statement, and keeps the schedule rows until Finish.
class TScheduleRecord : public TNumberedTableRecord {
public:
    static constexpr int Length = 167;
    static constexpr int HolidayGroupOffset = 22;
    static constexpr int StepsOffset = 23;
    static constexpr int StepSize = 3;
    static constexpr int Steps = 48;
    // Activity codes of a step's low nibble: 1 on, 2 off.
    static constexpr int StepOn = 1;
    static constexpr int StepOff = 2;

    // What differs between the two schedule tables.
    struct ScheduleKind {
        Kind table;
        const char* validColumn;
        const char* sectorColumn;
        const char* stepTable;
        const char* stepIdColumn;
        const char* dayColumn;
        const char* activityColumn;
        const char* timeColumn;
    };

    // `lstInfos` 37 "BD erreur horaires utilisateurs".
    static const ScheduleKind& UserSchedules();
    // `lstInfos` 38 "BD erreur horaires automatismes".
    static const ScheduleKind& AutomationSchedules();

    static TRecordBody DefaultBody();
    // The first byte of a step: day line in the high nibble, 1 (on) or 2 (off) in the low one.
    static int StepByte(int dayLine, int activity);

    // `memberDb` runs the step statements (the site's second connection); an invalid one means
    // `db`.
    TScheduleRecord(const ScheduleKind& kind, QSqlDatabase db,
                    QSqlDatabase memberDb = QSqlDatabase());

    const ScheduleKind& Schedules() const { return schedule_; }
    QString RowQuery() const override;
    QString StepQuery() const;
    // The body of a schedule row and its step rows in step-query order (the schedule editors'
    // live update too); steps after the 48th are not sent. An empty validity letter throws
    // std::out_of_range.
    TRecordBody BodyFromRows(const TRecordRow& row, const TRecordRows& steps) const;

protected:
    TRecordBody BodyFor(int number, const TRecordRow* row) override;
    TRecordRow RowFromBody(const TRecordBody& body) const override;
    void StoreMembers(int number, const TRecordBody& body) override;
    void CloseMembers() override;

private:
    QString Column(const char* name) const { return QString::fromLatin1(name); }

    const ScheduleKind& schedule_;
    QSqlDatabase memberDb_;
    bool stepsOpen_ = false;
    QMap<int, TRecordRows> stepsBySchedule_;
};

} // namespace tess
