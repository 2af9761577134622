#pragma once

#include <QByteArray>
#include <QList>

namespace tess {

// What the gateway has read from the service and not yet cut into records. TCP keeps no
// message bounds: two records may come in one read and one record in two, so every read is
// appended here and cut into whole 10-byte records, the remainder kept for the next read.
class EventRecordBuffer {
public:
    // Appends the bytes read; the whole records now complete, oldest first.
    QList<QByteArray> Append(const QByteArray& bytes);
    // Forgets an incomplete record (the connection it came on is gone).
    void Clear() { pending_.clear(); }
    int PendingBytes() const { return static_cast<int>(pending_.size()); }

private:
    QByteArray pending_;
};

} // namespace tess
