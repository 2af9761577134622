// The bytes of the login frame and of the record head, as the controllers read them.
#include "common/link/TControllerRecordHeader.h"
#include "common/link/TLoginFrame.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// Checks the login frame and the record head byte by byte, without any connection. Expected frames
// are written out by hand at fixed offsets and compared whole, so a stray byte between two fields
// fails as well. This identity is the common starting point; it has no address or port, which the
// completeness test relies on.
TControllerIdentity Identity() {
    TControllerIdentity identity;
    identity.COD_DISTANT = "596302";
    identity.COD_UTIL = "803417";
    identity.REFERENCE = "6170";
    identity.VERSION_ = "100.104";
    return identity;
}

} // namespace

TEST(LoginFrameTest, LayoutPutsEachFieldAtItsOffset) {
    const QByteArray frame = TLoginFrame::Build(Identity(), 10, lmTransferToController, lvPlain);
    ASSERT_EQ(frame.size(), 38);
    // Starting from zeros makes the comparison cover the unused bytes and the end of each slot.
    // Byte 1 is the mode, byte 37 the controller number.
    QByteArray expected(38, '\0');
    expected[1] = 1;
    expected.replace(6, 6, "596302");
    expected.replace(13, 6, "803417");
    expected.replace(20, 4, "6170");
    expected.replace(29, 7, "100.104");
    expected[37] = 10;
    EXPECT_EQ(frame, expected);

    const QByteArray command = TLoginFrame::Build(Identity(), 1, lmUserDelete, lvWithCommand);
    EXPECT_EQ(command[1], 4);
    // The variant with a command differs from the plain one by a 'C' in byte 2, which is zero in
    // the frame above.
    EXPECT_EQ(command[2], 'C');
    EXPECT_EQ(command[37], 1);
}

TEST(LoginFrameTest, LongTextsAreCutToTheirSlotAndNeverReachTheNext) {
    TControllerIdentity identity;
    identity.COD_DISTANT = "ABCDEFGHIJ";
    identity.COD_UTIL = "KLMNOPQRST";
    identity.REFERENCE = "0123456789AB";
    identity.VERSION_ = "vvvvvvvvvvvv";
    const QByteArray frame = TLoginFrame::Build(identity, 2, lmStandard, lvPlain);
    ASSERT_EQ(frame.size(), 38);
    const struct {
        int offset, slot;
        // The slots touch each other: 6 + 7 = 13, 13 + 7 = 20, 20 + 9 = 29, 29 + 8 = 37. Each
        // keeps its last byte for a NUL, so the 10 letters of the first text are cut to 6.
        QByteArray text;
    } slotCases[] = {{6, 7, "ABCDEF"}, {13, 7, "KLMNOP"}, {20, 9, "01234567"}, {29, 8, "vvvvvvv"}};
    for (const auto& s : slotCases) {
        EXPECT_EQ(frame.mid(s.offset, s.slot - 1), s.text);
        EXPECT_EQ(frame[s.offset + s.slot - 1], '\0') << "slot at " << s.offset;
        EXPECT_EQ(TLoginFrame::SlotText(frame, s.offset, s.slot), s.text);
    }
    EXPECT_EQ(frame[37], 2);
}

// USB needs neither address nor port; TCP needs both on top of what USB requires, so clearing the
// version makes either check fail.
TEST(LoginFrameTest, IdentityCompleteness) {
    TControllerIdentity identity = Identity();
    EXPECT_TRUE(identity.IsCompleteForUsb());
    EXPECT_FALSE(identity.IsCompleteForTcp());
    identity.ADRESSE_IP = "127.0.0.1";
    EXPECT_FALSE(identity.IsCompleteForTcp());
    identity.PORT = 1025;
    EXPECT_TRUE(identity.IsCompleteForTcp());
    identity.VERSION_.clear();
    EXPECT_FALSE(identity.IsCompleteForUsb());
    EXPECT_FALSE(identity.IsCompleteForTcp());
}

TEST(RecordHeaderTest, HeadIsBigEndianAndCarriesTheTableBodyLength) {
    TControllerRecordHeader head =
        TControllerRecordHeader::Template(TTableCode::tcUsers, opWriteRecord);
    // 300 is 0x012C, which shows the byte order: 01 then 2C. The last pair, 0x0066, is the
    // 102-byte body of the users table.
    head.index = 300;
    EXPECT_EQ(head.ToBytes(), QByteArray("\x04\x0C\x01\x2C\x00\x66", 6));

    QByteArray frame =
        TControllerRecordHeader::Template(TTableCode::tcSectors, opReadRecord).ToBytes();
    // Changes the index in a head already turned into bytes, leaving operation, table and length
    // untouched.
    TControllerRecordHeader::SetIndex(frame, 31);
    EXPECT_EQ(frame, QByteArray("\x05\x0F\x00\x1F\x00\x34", 6));

    const struct {
        TTableCode code;
        int length;
    } lengths[] = {{TTableCode::tcControllerConfig, 50}, {TTableCode::tcControllerDynDns, 133},
                   {TTableCode::tcModules, 144},         {TTableCode::tcUserSchedules, 167},
                   {TTableCode::tcHolidayGroups, 162},   {TTableCode::tcModuleOutputs, 59},
                   {TTableCode::tcOperators, 31}};
    for (const auto& entry : lengths)
        EXPECT_EQ(TControllerRecordHeader::BodyLength(static_cast<int>(entry.code)), entry.length);
    // A code without a table gives length 0 rather than an error.
    EXPECT_EQ(TControllerRecordHeader::BodyLength(0), 0);
    EXPECT_EQ(TControllerRecordHeader::BodyLength(0x17), 0);

    // Both frames are an operation byte followed by five zeros; the explicit 6 keeps those zeros
    // in the expected array.
    EXPECT_EQ(PollFrame(), QByteArray("\x01\0\0\0\0\0", 6));
    EXPECT_EQ(EndOfTransferFrame(), QByteArray("\x06\0\0\0\0\0", 6));
}
