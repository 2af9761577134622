/*
 * Holds the steps of one schedule as a list ordered by day and minute, where each step switches
 * its line on or off from its minute onwards. Loading, painting and duplicating all edit this
 * list, restore its order and then call StepsChanged. The searches LastBelow and FirstAbove depend
 * on the order, so a step that is added must be sorted in before the next search. A line still on
 * after its last step is closed in memory by an off at EndOfLine, which is not counted or written
 * back.
 */
#include "workstation/schedules/ScheduleModel.h"

#include "common/platform/MessageSink.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowSet.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/LiveUpdateSend.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/schedules/MemberRewrite.h"

#include <QTime>
#include <set>

namespace tess {

namespace {
constexpr int kTextWriteFailed = 5;
} // namespace

ScheduleModel::ScheduleModel(const TScheduleRecord::ScheduleKind& kind, qint32 number)
    : kind_(kind), number_(number) {}

std::list<TPasHoraire> ScheduleModel::LineSteps(int day) const {
    std::list<TPasHoraire> line;
    for (const TPasHoraire& step : steps_)
        if (step.day == day)
            line.push_back(step);
    return line;
}

void ScheduleModel::Sort() {
    // std::list::sort is stable: steps of equal day and minute keep their order.
    steps_.sort([](const TPasHoraire& a, const TPasHoraire& b) {
        // Day first, then minute: day 1 at 600 comes before day 2 at 480.
        return a.day != b.day ? a.day < b.day : a.minute < b.minute;
    });
}

void ScheduleModel::Changed() {
    if (StepsChanged)
        StepsChanged();
}

void ScheduleModel::Clear() {
    steps_.clear();
    Changed();
}

QString ScheduleModel::StepQuery() const {
    const auto& k = kind_;
    // Table and column names cannot be bound, so they are put into the text from the schedule
    // kind, while the number stays a bound value. The ordering matters to LoadSteps, which
    // searches the list before sorting it.
    return QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5=? ORDER BY %1, %3")
        .arg(QLatin1String(k.dayColumn), QLatin1String(k.activityColumn),
             QLatin1String(k.timeColumn), QLatin1String(k.stepTable),
             QLatin1String(k.stepIdColumn));
}

TRecordRows ScheduleModel::ReadStepRows(QSqlDatabase db) const {
    return TRecordRowSet::Read(db, StepQuery(), {number_}, kind_.table.infoIndex);
}

bool ScheduleModel::LoadSteps(QSqlDatabase db) {
    steps_.clear();
    bool ok = true;
    try {
        const QString day = QLatin1String(kind_.dayColumn);
        const QString activity = QLatin1String(kind_.activityColumn);
        const QString time = QLatin1String(kind_.timeColumn);
        TRecordRowSet::Visit(
            db, StepQuery(), {number_}, kind_.table.infoIndex, [&](const TRecordRow& row) {
                // Kept as minutes since midnight: 08:30 becomes 8 * 60 + 30 = 510.
                const QTime at = row.value(time).toTime();
                steps_.push_back({row.value(day).toInt(), row.value(activity).toInt() != 0,
                                  at.hour() * 60 + at.minute()});
            });
    } catch (...) {
        // Steps read before the failure stay in the list; the result tells the caller that it may
        // be incomplete.
        ok = false;
    }
    // A line that ends on is closed by the implicit off at the end of the line.
    std::set<int> openLines;
    for (int d = 1; d <= Days; ++d) {
        // The bound is one past EndOfLine so that a step stored exactly there is seen as well.
        const TPasHoraire* last = LastBelow(d, EndOfLine + 1);
        if (last && last->on)
            openLines.insert(d);
    }
    for (int d : openLines)
        steps_.push_back({d, false, EndOfLine});
    Sort();
    Changed();
    return ok;
}

// Walks backwards, so the first match is the latest step strictly before the minute. The pointer
// stays valid while others are added or sorted, but not once that step is removed.
const TPasHoraire* ScheduleModel::LastBelow(int day, int minute) const {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if (it->day == day && it->minute < minute)
            return &*it;
    return nullptr;
}

const TPasHoraire* ScheduleModel::FirstAbove(int day, int minute) const {
    for (const TPasHoraire& step : steps_)
        if (step.day == day && step.minute > minute)
            return &step;
    return nullptr;
}

// Both bounds are included, so steps lying on the edges of a painted range are replaced too.
// Neither sorts nor notifies; the callers do.
void ScheduleModel::RemoveWithin(int day, int from, int to) {
    steps_.remove_if(
        [&](const TPasHoraire& s) { return s.day == day && s.minute >= from && s.minute <= to; });
}

// Adds an edge only where the state really changes. With a line on from 480 to 720, painting 600
// to 840 removes the off at 720, finds the line already on before 600 and adds an off at 840: one
// range from 480 to 840.
void ScheduleModel::PaintOnRange(int day, int from, int to) {
    RemoveWithin(day, from, to);
    const TPasHoraire* before = LastBelow(day, from);
    if (!(before && before->on))
        steps_.push_back({day, true, from});
    Sort();
    const TPasHoraire* after = FirstAbove(day, to);
    // If the next step is an off, the line was already on beyond the range and that step still
    // closes it.
    if (!(after && !after->on))
        steps_.push_back({day, false, to});
    Sort();
    Changed();
}

// The reverse of PaintOnRange. Painting 540 to 600 on a line that is on from 480 to 720 adds an
// off at 540 and an on at 600, leaving 480 to 540 and 600 to 720.
void ScheduleModel::PaintOffRange(int day, int from, int to) {
    RemoveWithin(day, from, to);
    const TPasHoraire* before = LastBelow(day, from);
    if (before && before->on)
        steps_.push_back({day, false, from});
    Sort();
    const TPasHoraire* after = FirstAbove(day, to);
    // An off further along means the line was on past the range, so it has to be switched on again
    // there.
    if (after && !after->on)
        steps_.push_back({day, true, to});
    Sort();
    Changed();
}

void ScheduleModel::RemoveRangeSteps(int day, int start, int end) {
    steps_.remove_if([&](const TPasHoraire& s) {
        return s.day == day && (s.minute == start || s.minute == end);
    });
    Changed();
}

bool ScheduleModel::FindRangeAt(int day, int minute, int& start, int& end) const {
    // The + 1 counts a step at the minute itself. With on at 480 and off at 720, minute 480 is
    // inside and 720 is outside. On a miss, start and end are left untouched.
    const TPasHoraire* last = LastBelow(day, minute + 1);
    if (!last || !last->on)
        return false;
    start = last->minute;
    end = EndOfLine;
    for (const TPasHoraire& step : steps_) {
        if (step.day != day || step.minute <= start)
            continue;
        if (!step.on) {
            end = step.minute;
            break;
        }
        start = step.minute;
    }
    return true;
}

void ScheduleModel::DuplicateDay(int source, int destination) {
    // Without this test the removal below would empty the source before it is copied.
    if (source == destination)
        return;
    steps_.remove_if([&](const TPasHoraire& s) { return s.day == destination; });
    for (TPasHoraire step : LineSteps(source)) {
        step.day = destination;
        steps_.push_back(step);
    }
    Sort();
    Changed();
}

int ScheduleModel::StoredStepCount() const {
    int count = 0;
    for (const TPasHoraire& step : steps_)
        if (step.minute != EndOfLine)
            ++count;
    return count;
}

QString ScheduleModel::CounterText() const {
    return QStringLiteral("%1/%2").arg(StoredStepCount()).arg(MaxScheduleSteps);
}

bool ScheduleModel::RewriteSteps(QSqlDatabase db, MessageSink* messages) const {
    const QString table = QLatin1String(kind_.stepTable);
    const QString id = QLatin1String(kind_.stepIdColumn);
    QList<QVariantList> rows;
    // The values follow the column order of the INSERT: number, day, activity, time. Minute 510 is
    // written as 08:30.
    for (const TPasHoraire& step : steps_)
        if (step.minute != EndOfLine)
            rows.append(
                {number_, step.day, step.on ? 1 : 0, QTime(step.minute / 60, step.minute % 60, 0)});
    const bool ok = RewriteMembers(
        db, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, id), {number_},
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
            .arg(table, id, QLatin1String(kind_.dayColumn), QLatin1String(kind_.activityColumn),
                 QLatin1String(kind_.timeColumn)),
        rows);
    // Without a message sink, the returned value is the only sign of a failure.
    if (!ok && messages)
        messages->Error(MessageTable::Textes(kTextWriteFailed));
    return ok;
}

QByteArray ScheduleModel::BuildRecord(QSqlDatabase db, const TRecordRow& row,
                                      TForm_Maj_Auto_Centrales& live) const {
    const TScheduleRecord record(kind_, db);
    // The steps are read from the database again, not taken from steps_, so they must have been
    // written before this call.
    const TRecordBody body = record.BodyFromRows(row, ReadStepRows(db));
    // The frame counts from 0 and the schedule numbers from 1: schedule 1 is sent as 0.
    const QByteArray frame = TRecordFrame::Build(kind_.table.code, number_ - 1, body);
    live.RecordLabel = row.value(QLatin1String(kind_.table.labelColumn)).toString();
    return frame;
}

void ScheduleModel::SendRecord(QSqlDatabase db, const TRecordRow& row,
                               TForm_Maj_Auto_Centrales& live, MessageSink* messages) const {
    // The builder captures by reference, so it has to run before this call returns.
    SendThroughLiveUpdate(live, messages, [&] { return BuildRecord(db, row, live); });
}

} // namespace tess
