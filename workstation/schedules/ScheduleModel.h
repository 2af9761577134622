#pragma once

#include "common/records/TRecordRow.h"
#include "common/records/TScheduleRecord.h"
#include "workstation/schedules/TPasHoraire.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <functional>
#include <list>

namespace tess {

class MessageSink;
class TForm_Maj_Auto_Centrales;

// The weekly step list of one schedule, for both kinds (automation schedules, user schedules:
// the kind names the tables, columns and record code). Eight day lines; a line is on from each
// on step to the next off step of the line. A range still open at the end of a line is closed
// in the list by an off step at minute 1440, the implicit off: never stored, counted or sent.
// No widget: the timeline editor paints through these operations and shows `CounterText`.
class ScheduleModel {
public:
    static constexpr int EndOfLine = 1440;
    static constexpr int MaxScheduleSteps = 48;
    static constexpr int Days = 8;
    static constexpr int RecordLength = 173;

    ScheduleModel(const TScheduleRecord::ScheduleKind& kind, qint32 number);

    const TScheduleRecord::ScheduleKind& Kind() const { return kind_; }
    qint32 Number() const { return number_; }
    void SetNumber(qint32 number) { number_ = number; }

    // The list in day and minute order (the implicit offs included).
    const std::list<TPasHoraire>& Steps() const { return steps_; }
    // The steps of one line, in minute order.
    std::list<TPasHoraire> LineSteps(int day) const;
    // Called after every change of the list (the editor's step counter).
    std::function<void()> StepsChanged;

    // Fills the list from the stored steps of the schedule; false when the read failed (the
    // steps read before the failure stay).
    bool LoadSteps(QSqlDatabase db);
    void PaintOnRange(int day, int from, int to);
    void PaintOffRange(int day, int from, int to);
    void RemoveRangeSteps(int day, int start, int end);
    bool FindRangeAt(int day, int minute, int& start, int& end) const;
    void DuplicateDay(int source, int destination);
    void Clear();

    // Steps whose minute is not 1440.
    int StoredStepCount() const;
    bool WithinLimit() const { return StoredStepCount() <= MaxScheduleSteps; }
    // "n/48".
    QString CounterText() const;

    // Replaces the stored steps by the list's, delete and inserts in one transaction on `db`
    // (joined when `db` already holds one, whose owner then rolls back). A failure rolls the
    // whole rewrite back, so the schedule keeps its stored steps; `messages` (when given) shows
    // "Erreur d'enregistrement des données".
    bool RewriteSteps(QSqlDatabase db, MessageSink* messages = nullptr) const;

    // The stored step rows of the schedule in day and time order.
    TRecordRows ReadStepRows(QSqlDatabase db) const;
    // The schedule record (173 bytes) from the schedule row `row` (columns upper case) and the
    // stored steps read on `db`: what the controllers get reflects the last save. Sets the live
    // update's `RecordLabel`. Throws on a read or packing failure.
    QByteArray BuildRecord(QSqlDatabase db, const TRecordRow& row,
                           TForm_Maj_Auto_Centrales& live) const;
    // Builds the record and hands it to every target of the live update; a failure shows
    // "Erreur d'enregistrement vers centrales" and clears `Busy`.
    void SendRecord(QSqlDatabase db, const TRecordRow& row, TForm_Maj_Auto_Centrales& live,
                    MessageSink* messages) const;

private:
    void Sort();
    void Changed();
    void RemoveWithin(int day, int from, int to);
    // The last step of the line below `minute`, or null.
    const TPasHoraire* LastBelow(int day, int minute) const;
    // The first step of the line above `minute`, or null.
    const TPasHoraire* FirstAbove(int day, int minute) const;
    QString StepQuery() const;

    const TScheduleRecord::ScheduleKind& kind_;
    qint32 number_;
    std::list<TPasHoraire> steps_;
};

} // namespace tess
