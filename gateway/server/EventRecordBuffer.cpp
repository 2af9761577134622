/*
 * Cuts a byte stream into fixed-size records: 4 bytes pending and 17 read give two records and
 * leave 1 byte.
 */
#include "gateway/server/EventRecordBuffer.h"

#include "gateway/server/EventRecord.h"

namespace tess {

QList<QByteArray> EventRecordBuffer::Append(const QByteArray& bytes) {
    pending_ += bytes;
    QList<QByteArray> records;
    qsizetype at = 0;
    while (pending_.size() - at >= EventRecord::Size) {
        records.append(pending_.mid(at, EventRecord::Size));
        at += EventRecord::Size;
    }
    pending_.remove(0, at);
    return records;
}

} // namespace tess
