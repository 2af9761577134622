#pragma once

#include <QList>
#include <QString>

namespace tess {

// What a builder or parser left aside without stopping: a row whose bus or address lies outside
// the record, a member statement that failed, a member byte no schedule can give. The transfer
// shows or logs the notes; each carries the table's `lstInfos` index and a detail text.
class TRecordReport {
public:
    struct Note {
        int infoIndex;
        QString detail;
    };

    void Add(int infoIndex, const QString& detail) { notes_.append({infoIndex, detail}); }
    const QList<Note>& Notes() const { return notes_; }
    bool IsEmpty() const { return notes_.isEmpty(); }
    void Clear() { notes_.clear(); }

private:
    QList<Note> notes_;
};

} // namespace tess
