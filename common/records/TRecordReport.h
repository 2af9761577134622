#pragma once

#include <QList>
#include <QString>

namespace tess {

// The record a note is about, for the operator's list of what failed.
struct TRecordSubject {
    enum class Kind {
        None,         // the note names no record
        User,         // number: the user
        Identifier,   // number: the user carrying it; text: the identifier's number
        Group,        // number: the group; item: the member (0 for the group itself)
        Schedule,     // number: the schedule; item: the step (0 for all its steps)
        HolidayGroup, // number: the group; item: the period (0 for all its periods)
        Reader,       // number: the reader; item: the bus it names
        Module,       // number: the module
        ModuleAt,     // number: the bus; item: the address
    };
    Kind kind = Kind::None;
    int number = 0;
    int item = 0;
    QString text;
};

// What a builder or parser left aside without stopping: a row whose bus or address lies outside
// the record, a member statement that failed, a member byte no schedule can give. The transfer
// shows the notes to the operator at its end; each carries the table's `lstInfos` index, a
// detail text for the log and the record it is about.
class TRecordReport {
public:
    struct Note {
        int infoIndex;
        QString detail;
        TRecordSubject subject;
    };

    void Add(int infoIndex, const QString& detail, const TRecordSubject& subject = {}) {
        notes_.append({infoIndex, detail, subject});
    }
    const QList<Note>& Notes() const { return notes_; }
    bool IsEmpty() const { return notes_.isEmpty(); }
    void Clear() { notes_.clear(); }

private:
    QList<Note> notes_;
};

} // namespace tess
