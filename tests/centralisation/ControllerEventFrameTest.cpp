// The bytes of the event connection that the server reads and writes, and its two tables.
#include "centralisation/ControllerEventFrame.h"
#include "centralisation/ControllerConnectionTable.h"
#include "centralisation/MonitoredControllerTable.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// Every byte not named stays zero, so each test states only the offsets it relies on. Offsets must
// lie below size; the default 22 is the short frame's length.
QByteArray FrameWith(std::initializer_list<std::pair<int, int>> bytes, int size = 22) {
    QByteArray frame(size, '\0');
    for (const auto& [at, value] : bytes)
        frame[at] = static_cast<char>(value);
    return frame;
}

TEST(ControllerEventFrameTest, SiteCodeIsSignedBigEndianDecimalText) {
    // Bytes 6 to 9 hold the code, high byte first: 0x1E61 is 30 * 256 + 97 = 7777.
    EXPECT_EQ(ControllerEventFrame::SiteCodeText(FrameWith({{8, 0x1E}, {9, 0x61}})), "7777");
    EXPECT_EQ(
        ControllerEventFrame::SiteCodeText(FrameWith({{6, 0xFF}, {7, 0xFF}, {8, 0xFF}, {9, 0xFE}})),
        "-2");
    EXPECT_EQ(ControllerEventFrame::SiteCodeText(QByteArray()), "0");
}

TEST(ControllerEventFrameTest, AcknowledgementTakesTheCounterOfTheFramesSize) {
    // In the short frame the counter sits in bytes 20 and 21, and the acknowledgement repeats them
    // in that order after the controller number from byte 10.
    const QByteArray shortFrame = FrameWith({{10, 2}, {13, 22}, {20, 0}, {21, 7}});
    // The explicit length 11 keeps the zero byte, where a plain C string would end.
    EXPECT_EQ(ControllerEventFrame::Acknowledgement(shortFrame),
              QByteArray("ACK EVEN\x02\x00\x07", 11));
    // The long frame's counter is in bytes 32 and 33, copied as they stand. Byte 20 is 1 so that
    // an answer built from the short frame's place would end in 01 00 and fail.
    const QByteArray longFrame =
        FrameWith({{10, 9}, {13, 34}, {20, 1}, {32, 0x34}, {33, 0x12}}, 64);
    EXPECT_EQ(ControllerEventFrame::Acknowledgement(longFrame),
              QByteArray("ACK EVEN\x09\x34\x12", 11));
}

TEST(ControllerEventFrameTest, PollingIsFoundOnlyBeforeTheFirstZeroByte) {
    EXPECT_TRUE(ControllerEventFrame::IsPolling("POLLING"));
    EXPECT_TRUE(ControllerEventFrame::IsPolling(QByteArray("xxPOLLINGyy\0", 12)));
    EXPECT_FALSE(ControllerEventFrame::IsPolling(QByteArray("ab\0POLLING", 10)));
    EXPECT_FALSE(ControllerEventFrame::IsPolling("POLL"));
}

TEST(ControllerEventFrameTest, ConnectionEventOfANegativeOrMissingSiteCode) {
    const QDateTime when(QDate(2031, 1, 2), QTime(3, 4, 5));
    const QByteArray lost = ControllerEventFrame::ConnectionEvent(10, 'D', "-2", when);
    // Day, month, year within the century (2031 gives 0x1F), hour, minute and second come first,
    // then -2 as four two's complement bytes.
    EXPECT_EQ(lost.left(10), QByteArray("\x02\x01\x1F\x03\x04\x05\xFF\xFF\xFF\xFE", 10));
    // Byte 15 tells the two events apart: 17 for 'D', 18 for 'C'.
    EXPECT_EQ(lost[15], 17);
    EXPECT_EQ(lost[18], 10);
    const QByteArray none = ControllerEventFrame::ConnectionEvent(1, 'C', "", when);
    EXPECT_EQ(none.mid(6, 4), QByteArray(4, '\0'));
    EXPECT_EQ(none[15], 18);
}

TEST(MonitoredControllerTableTest, NumbersOutsideOneToTenNeverTouchTheTable) {
    MonitoredControllerTable table;
    for (int n : {-1, 0, 11, 65}) {
        table.SetController(n, "X", "1");
        table.SetControllerMonitoring(n, 'O');
        // Entry still returns something writable for a bad number; the loop below proves the write
        // reached none of the ten entries.
        table.Entry(n).alarmCounter = 5;
        EXPECT_FALSE(table.IsMonitored(n));
    }
    for (const id_cent& entry : table) {
        EXPECT_FALSE(entry.monitored);
        EXPECT_EQ(entry.alarmCounter, 0);
    }
}

TEST(MonitoredControllerTableTest, LetterNTakesOutAndOthersStartTheAlarmOfListedControllers) {
    MonitoredControllerTable table;
    table.SetController(1, "A", "1");
    table.SetController(2, "B", "1");
    table.SetControllerMonitoring(1, 'O');
    table.SetControllerMonitoring(2, 'N');
    table.SetControllerMonitoring(3, 'O'); // not listed: nothing counts
    EXPECT_TRUE(table.IsMonitored(1));
    EXPECT_EQ(table.Entry(1).alarmCounter, 30);
    EXPECT_TRUE(table.Entry(1).alarmCounting);
    EXPECT_FALSE(table.IsMonitored(2));
    EXPECT_EQ(table.Entry(2).alarmCounter, 0);
    EXPECT_EQ(table.Entry(3).alarmCounter, 0);
    table.Reset();
    EXPECT_FALSE(table.IsMonitored(1));
}

TEST(ControllerConnectionTableTest, SlotsAreFoundByConnectionIdAndNeverByZero) {
    ControllerConnectionTable table;
    for (ConnectionId id = 1; id <= 10; ++id)
        EXPECT_EQ(table.AddConnection("127.0.0.1", id), static_cast<int>(id - 1));
    EXPECT_EQ(table.AddConnection("127.0.0.1", 11), -1);
    // Free takes a slot index, not a connection id: slot 3 held id 4.
    table.Free(3);
    EXPECT_EQ(table.SlotOf(4), -1);
    // A slot is free at this point, and id 0 must not match it.
    EXPECT_EQ(table.SlotOf(0), -1);
    // The freed slot is reused, with its silence count back at 30.
    EXPECT_EQ(table.AddConnection("127.0.0.2", 12), 3);
    EXPECT_EQ(table.Slot(3).silence, 30);
    EXPECT_FALSE(table.IsControllerBound(0));
    table.Slot(3).controller = 7;
    EXPECT_TRUE(table.IsControllerBound(7));
}

} // namespace
} // namespace tess
