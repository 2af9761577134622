/*
 * Stores and reads 16-bit words in a record body in either byte order; reading gives 0 to 65535 if
 * each stored byte reads back as 0 to 255.
 */
#include "common/records/RecordWords.h"

namespace tess {

void RecordWords::PutBigEndian16(TRecordBody& body, int offset, const QVariant& value) {
    // Null becomes 0 and higher bits are dropped: 70000 is stored as 4464, -1 as 65535.
    const int word = value.isNull() ? 0 : static_cast<int>(value.toLongLong() & 0xFFFF);
    body.PutByte(offset + 1, word & 0xFF);
    body.PutByte(offset, word >> 8);
}

int RecordWords::BigEndian16(const TRecordBody& body, int offset) {
    return body.Byte(offset) * 256 + body.Byte(offset + 1);
}

void RecordWords::PutLowByteFirst16(TRecordBody& body, int offset, int value) {
    body.PutByte(offset + 1, (value >> 8) & 0xFF);
    body.PutByte(offset, value & 0xFF);
}

int RecordWords::LowByteFirst16(const TRecordBody& body, int offset) {
    return body.Byte(offset) + body.Byte(offset + 1) * 256;
}

} // namespace tess
