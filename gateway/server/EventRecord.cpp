/*
 * Picks fields out of a raw record at fixed offsets; the caller must pass at least seven bytes.
 */
#include "gateway/server/EventRecord.h"

namespace tess {

namespace {
int BigEndian16(const QByteArray& record, int at) {
    // Without quint8 a byte from 0x80 up could count as negative. Bytes 01 2C give 300.
    return (quint8(record.at(at)) << 8) | quint8(record.at(at + 1));
}
} // namespace

int EventRecord::ObjectType(const QByteArray& record) {
    return quint8(record.at(0));
}

int EventRecord::ObjectNumber(const QByteArray& record) {
    return BigEndian16(record, 1);
}

int EventRecord::EventCode(const QByteArray& record) {
    return BigEndian16(record, 5);
}

} // namespace tess
