#pragma once

#include "common/records/TRecordBody.h"

#include <QVariant>

namespace tess {

// The two-byte numbers of the record bodies. The controllers read them high byte first, except
// the operator number, which their operator table keeps low byte first. Every access goes
// through the body's checked byte access, so a wrong offset throws instead of spilling.
class RecordWords {
public:
    // Low 16 bits of an integer column, high byte first; NULL gives 0.
    static void PutBigEndian16(TRecordBody& body, int offset, const QVariant& value);
    // Byte offset × 256 + byte offset + 1, 0 to 65535.
    static int BigEndian16(const TRecordBody& body, int offset);
    // Low 16 bits, low byte first.
    static void PutLowByteFirst16(TRecordBody& body, int offset, int value);
    static int LowByteFirst16(const TRecordBody& body, int offset);
};

} // namespace tess
