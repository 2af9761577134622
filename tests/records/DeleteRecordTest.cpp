// The deletion frame of the list windows: seven bytes, the table's index rule.
#include "common/records/TApbZoneRecord.h"
#include "common/records/TDeleteRecord.h"
#include "common/records/TFamilyRecord.h"
#include "common/records/TSectorRecord.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

TEST(DeleteRecordTest, FramesCarryTheTableCodeTheIndexAndOneZeroBodyByte) {
    struct Case {
        QByteArray frame;
        QByteArray expected;
    } cases[] = {
        // Families are indexed by their number itself, family 0 included.
        {TDeleteRecord::ForNumber(TFamilyRecord::FamilyKind(), 7),
         Bytes({0x04, 0x0E, 0x00, 0x07, 0x00, 0x01, 0x00})},
        {TDeleteRecord::ForNumber(TFamilyRecord::FamilyKind(), 99),
         Bytes({0x04, 0x0E, 0x00, 0x63, 0x00, 0x01, 0x00})},
        // The other tables count from 1: sector 32 is record 31.
        {TDeleteRecord::ForNumber(TSectorRecord::SectorKind(), 32),
         Bytes({0x04, 0x0F, 0x00, 0x1F, 0x00, 0x01, 0x00})},
        {TDeleteRecord::ForNumber(TSectorRecord::SectorKind(), 1),
         Bytes({0x04, 0x0F, 0x00, 0x00, 0x00, 0x01, 0x00})},
        {TDeleteRecord::ForNumber(TApbZoneRecord::ZoneKind(), 16),
         Bytes({0x04, 0x0B, 0x00, 0x0F, 0x00, 0x01, 0x00})},
        // Reader groups go up to 255: the index is big-endian over two bytes.
        {TDeleteRecord::Frame(TTableCode::tcReaderGroups, 0x1234),
         Bytes({0x04, 0x0D, 0x12, 0x34, 0x00, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.frame.size(), TDeleteRecord::Size);
        EXPECT_EQ(c.frame.toHex(' '), c.expected.toHex(' '));
    }
}

} // namespace
} // namespace tess
