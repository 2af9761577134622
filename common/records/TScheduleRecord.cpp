/*
 * Converts schedules between their database rows and a fixed 167-byte body, for two pairs of
 * tables described by a ScheduleKind. For sending, BodyFor reads the whole step table once, groups
 * it by schedule and lets BodyFromRows pack a schedule row with its steps. For receiving,
 * RowFromBody unpacks the schedule's own columns, while StoreMembers replaces its steps in one
 * transaction. The step cache lasts until CloseMembers, so steps stored in between do not show in
 * later bodies.
 */
#include "common/records/TScheduleRecord.h"

#include "common/records/TRecordTransaction.h"

#include "common/records/RecordPacking.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordRowWriter.h"

#include <QTime>

namespace tess {

// The kind is a function-local static because the record keeps a reference to it in schedule_: an
// object passed to the constructor must outlive the record. The step table names its schedule
// column like the schedule table's own key, here HRU_ID.
const TScheduleRecord::ScheduleKind& TScheduleRecord::UserSchedules() {
    static const ScheduleKind kind{{TTableCode::tcUserSchedules, 128, 1,
                                    "T_HORAIRES_UTILISATEURS_HRU", "HRU_ID", "HRU_LIBELLE",
                                    "Horaire ", 37, true},
                                   "HRU_VALIDE",
                                   "HRU_SOCIETE",
                                   "T_PAS_UTILISATEURS_PAU",
                                   "HRU_ID",
                                   "PAU_JOUR",
                                   "PAU_ACTIVITE",
                                   "PAU_HEURE"};
    return kind;
}

const TScheduleRecord::ScheduleKind& TScheduleRecord::AutomationSchedules() {
    static const ScheduleKind kind{{TTableCode::tcAutomationSchedules, 100, 1,
                                    "T_HORAIRES_AUTOMATISMES_HRA", "HRA_ID", "HRA_LIBELLE",
                                    "Horaire ", 38, true},
                                   "HRA_VALIDE",
                                   "HRA_SOCIETE",
                                   "T_PAS_AUTOMATISMES_PAA",
                                   "HRA_ID",
                                   "PAA_JOUR",
                                   "PAA_ACTIVITE",
                                   "PAA_HEURE"};
    return kind;
}

TScheduleRecord::TScheduleRecord(const ScheduleKind& kind, QSqlDatabase db, QSqlDatabase memberDb)
    : TNumberedTableRecord(kind.table, db), schedule_(kind),
      memberDb_(memberDb.isValid() ? memberDb : db) {}

QString TScheduleRecord::RowQuery() const {
    return QStringLiteral("SELECT %1, %2, %3, FER_ID, %4 FROM %5 ORDER BY %1")
        .arg(Column(schedule_.table.idColumn), Column(schedule_.table.labelColumn),
             Column(schedule_.validColumn), Column(schedule_.sectorColumn),
             Column(schedule_.table.table));
}

// BodyFromRows places the steps in the order received, so this ORDER BY settles their order in the
// body: by day, then by time within a schedule.
QString TScheduleRecord::StepQuery() const {
    return QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 ORDER BY %1, %2, %4")
        .arg(Column(schedule_.stepIdColumn), Column(schedule_.dayColumn),
             Column(schedule_.activityColumn), Column(schedule_.timeColumn),
             Column(schedule_.stepTable));
}

TRecordBody TScheduleRecord::DefaultBody() {
    return TRecordBody(Length);
}

int TScheduleRecord::StepByte(int dayLine, int activity) {
    return (dayLine * 16 + (activity == 0 ? StepOff : activity)) & 0xFF;
}

TRecordBody TScheduleRecord::BodyFromRows(const TRecordRow& row, const TRecordRows& steps) const {
    TRecordBody body = DefaultBody();
    body.PutLetter(0, row.value(Column(schedule_.validColumn)));
    body.PutText(LabelOffset, LabelWidth, row.value(Column(schedule_.table.labelColumn)));
    body.PutSectorMask(SectorOffset, row.value(Column(schedule_.sectorColumn)));
    body.PutByte(HolidayGroupOffset, row.value(QStringLiteral("FER_ID")));
    int placed = 0;
    for (const TRecordRow& step : steps) {
        if (placed == Steps)
            break;
        // Step k, counted from 0, starts at 23 + 3k: the first at 23, the 48th at 164, whose last
        // byte, 166, is also the last of the body. Stopping at Steps keeps the writes within it.
        const int at = StepsOffset + StepSize * placed;
        body.PutByte(at, StepByte(step.value(Column(schedule_.dayColumn)).toInt(),
                                  step.value(Column(schedule_.activityColumn)).toInt()));
        const QVariant time = step.value(Column(schedule_.timeColumn));
        RecordPacking::ParseStepTime(
            time.isNull() ? QByteArray()
                          : time.toTime().toString(QStringLiteral("hh:mm")).toLatin1(),
            body.Data(), at + 1);
        ++placed;
    }
    return body;
}

TRecordBody TScheduleRecord::BodyFor(int number, const TRecordRow* row) {
    if (!row)
        return DefaultBody();
    // The flag, rather than an empty map, tells that the steps were read: a step table without
    // rows would otherwise be queried again for each schedule.
    if (!stepsOpen_) {
        const QString idColumn = Column(schedule_.stepIdColumn);
        for (const TRecordRow& step :
             TRecordRowSet::Read(Database(), StepQuery(), {}, TableInfoIndex()))
            stepsBySchedule_[step.value(idColumn).toInt()].append(step);
        stepsOpen_ = true;
    }
    // A schedule without steps gets an empty list from value(), and its step bytes stay as
    // DefaultBody left them.
    return BodyFromRows(*row, stepsBySchedule_.value(number));
}

TRecordRow TScheduleRecord::RowFromBody(const TRecordBody& body) const {
    return {
        {Column(schedule_.validColumn), body.Letter(0)},
        {Column(schedule_.table.labelColumn), body.Text(LabelOffset, LabelWidth)},
        {Column(schedule_.sectorColumn), static_cast<qlonglong>(body.SectorMask(SectorOffset))},
        {QStringLiteral("FER_ID"), body.Byte(HolidayGroupOffset)},
    };
}

// A step failure caught here ends up in the report and is not thrown on, so the caller can
// continue with other schedules. The transaction is begun outside the try block: if it cannot
// begin, its TRecordError does reach the caller.
void TScheduleRecord::StoreMembers(int number, const TRecordBody& body) {
    const TRecordRowWriter writer(memberDb_, TableInfoIndex());
    const QString idColumn = Column(schedule_.stepIdColumn);
    const QString table = Column(schedule_.stepTable);
    // The steps are replaced as a whole: a refused delete or insert keeps the schedule's
    // previous steps rather than leaving it with some of them, or none.
    TRecordTransaction transaction(memberDb_, TableInfoIndex());
    try {
        writer.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, idColumn),
                       {number});
        for (int i = 0; i < Steps; ++i) {
            const int at = StepsOffset + StepSize * i;
            const int first = body.Byte(at);
            // A first byte of 0 marks an unused slot. The loop goes on instead of stopping, so a
            // used slot after a gap is still stored.
            if (first == 0)
                continue;
            const QTime time(body.Byte(at + 1), body.Byte(at + 2));
            // An impossible time such as 24:00 costs this one step: it is reported with its
            // position counted from 1, and the remaining steps are still stored.
            if (!time.isValid()) {
                MutableReport().Add(TableInfoIndex(),
                                    QStringLiteral("step %1 of schedule %2: no time %3:%4")
                                        .arg(i + 1)
                                        .arg(number)
                                        .arg(body.Byte(at + 1))
                                        .arg(body.Byte(at + 2)),
                                    {TRecordSubject::Kind::Schedule, number, i + 1});
                continue;
            }
            const TRecordRow step{
                {idColumn, number},
                {Column(schedule_.dayColumn), first >> 4},
                {Column(schedule_.activityColumn), (first & 0x0F) == StepOn ? 1 : 0},
                {Column(schedule_.timeColumn), time}};
            writer.Insert(table,
                          {idColumn, Column(schedule_.dayColumn), Column(schedule_.activityColumn),
                           Column(schedule_.timeColumn)},
                          step);
        }
        transaction.Commit();
    } catch (const TRecordError& e) {
        // This is reached for a refused delete, insert or commit alike. After a refused commit
        // there is nothing left to undo, and Rollback then does nothing.
        transaction.Rollback();
        MutableReport().Add(TableInfoIndex(),
                            QStringLiteral("steps of schedule %1 kept as they were: %2")
                                .arg(number)
                                .arg(e.Detail()),
                            {TRecordSubject::Kind::Schedule, number});
    }
}

void TScheduleRecord::CloseMembers() {
    stepsBySchedule_.clear();
    stepsOpen_ = false;
}

} // namespace tess
