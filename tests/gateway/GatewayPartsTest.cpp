// The gateway's plain parts: cutting records out of reads, the paced queue, the video alarm
// message and the settings.
#include "common/platform/IniFile.h"
#include "gateway/server/EventRecord.h"
#include "gateway/server/EventRecordBuffer.h"
#include "gateway/server/EventRecordQueue.h"
#include "gateway/server/GatewaySettings.h"
#include "gateway/server/VideoAlarmMessage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tess {
namespace {

// Each byte holds its own position, so a byte lost, doubled or moved shows up when the stream is
// compared. The longest stream below is 30 bytes, far under the 256 at which values would repeat.
QByteArray Numbered(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += char(i);
    return bytes;
}

// Reads of every shape the service's writes can arrive in: whole records always come out in
// order and the bytes of a record not yet complete wait for the next read.
TEST(EventRecordBufferTest, CutsEveryReadIntoWholeRecordsAndKeepsTheRest) {
    // Both lists run in step: recordsAfter[i] belongs to reads[i], so they need the same length.
    struct Case {
        const char* name;
        QList<int> reads;        // sizes of the successive reads
        QList<int> recordsAfter; // whole records out after each read
    };
    // "straddling" traced with records of 10 bytes: 7 bytes give nothing, 14 give one record and
    // leave 4, and those 4 with the last 6 give the second.
    const Case cases[] = {
        {"one record", {10}, {1}},
        {"two in one read", {20}, {2}},
        {"two and a half, then the half", {25, 5}, {2, 1}},
        {"split in two", {4, 6}, {0, 1}},
        {"byte by byte", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"straddling", {7, 7, 6}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int total = 0;
        for (int size : c.reads)
            total += size;
        const QByteArray stream = Numbered(total);
        // A fresh buffer for each case, or bytes held back by one case would shift the cuts of the
        // next.
        EventRecordBuffer buffer;
        QByteArray out;
        int at = 0;
        for (int i = 0; i < c.reads.size(); ++i) {
            const QList<QByteArray> records = buffer.Append(stream.mid(at, c.reads[i]));
            at += c.reads[i];
            EXPECT_EQ(records.size(), c.recordsAfter[i]);
            for (const QByteArray& record : records) {
                EXPECT_EQ(record.size(), EventRecord::Size);
                out += record;
            }
        }
        // The records joined together must be a prefix of the stream, which checks order and
        // content at once. The totals in the table are multiples of ten, so the buffer must also
        // end with nothing pending.
        EXPECT_EQ(out, stream.left(out.size()));
        EXPECT_EQ(buffer.PendingBytes(), total % EventRecord::Size);
    }
}

// The number 258 is 0x0102, where the opposite byte order would give 513. The second record sets
// all the bits of the three values: 255 and 65535 come out only if no byte is sign-extended on the
// way, which would turn them negative.
TEST(EventRecordTest, ReadsTypeNumberAndCodeBigEndian) {
    const QByteArray full = QByteArray::fromHex("03010200000066010007");
    EXPECT_EQ(EventRecord::ObjectType(full), 3);
    EXPECT_EQ(EventRecord::ObjectNumber(full), 258);
    EXPECT_EQ(EventRecord::EventCode(full), 102);
    const QByteArray high = QByteArray::fromHex("ffffff0000ffff000000");
    EXPECT_EQ(EventRecord::ObjectType(high), 255);
    EXPECT_EQ(EventRecord::ObjectNumber(high), 65535);
    EXPECT_EQ(EventRecord::EventCode(high), 65535);
}

// The pace without a clock: the interval is left to run out never, and the test plays its ends.
class EventRecordQueueTest : public ::testing::Test {
protected:
    // The callback is given no record: it reads the oldest and then removes it itself. The order
    // matters, since removing first would lose the record and read the one behind it.
    EventRecordQueueTest()
        : queue_(3600 * 1000, [this] {
              forwarded_.append(queue_.Oldest());
              queue_.RemoveOldest();
          }) {}

    EventRecordQueue queue_;
    // Built after queue_ although the callback writes to it, so the callback must not run until
    // the fixture is complete; here the first Append sets it off.
    QList<QByteArray> forwarded_;
};

// The drain state, not an empty queue, decides whether a record goes at once. After the second
// tick "c" is out and the queue is empty, yet it still drains: that last interval keeps the
// distance to whatever comes next.
TEST_F(EventRecordQueueTest, TheFirstRecordGoesAtOnceAndTheNextOnesOnePerInterval) {
    queue_.Append("a");
    EXPECT_EQ(forwarded_, QList<QByteArray>({"a"}));
    queue_.Append("b");
    queue_.Append("c");
    EXPECT_EQ(forwarded_.size(), 1) << "a record arriving during the drain waits its turn";
    queue_.Tick();
    EXPECT_EQ(forwarded_, QList<QByteArray>({"a", "b"}));
    queue_.Tick();
    EXPECT_EQ(forwarded_, QList<QByteArray>({"a", "b", "c"}));
    EXPECT_TRUE(queue_.IsDraining());
    // An interval after the last record the drain finds nothing and stops.
    queue_.Tick();
    EXPECT_FALSE(queue_.IsDraining());
    queue_.Append("d");
    EXPECT_EQ(forwarded_.last(), "d") << "after the drain stopped, a record goes at once";
}

TEST_F(EventRecordQueueTest, ARecordArrivingAfterTheLastForwardIsNotStranded) {
    queue_.Append("a");
    // The interval after "a" has not ended: "b" waits for it, and is forwarded by it.
    queue_.Append("b");
    // The queue was empty when "b" came, but forwarding it at once would put it right behind "a"
    // with no interval between them.
    EXPECT_EQ(forwarded_.size(), 1);
    EXPECT_TRUE(queue_.IsDraining());
    queue_.Tick();
    EXPECT_EQ(forwarded_, QList<QByteArray>({"a", "b"}));
    EXPECT_TRUE(queue_.IsEmpty());
}

TEST_F(EventRecordQueueTest, ClearEmptiesAndStops) {
    queue_.Append("a");
    queue_.Append("b");
    queue_.Clear();
    EXPECT_TRUE(queue_.IsEmpty());
    EXPECT_FALSE(queue_.IsDraining());
    // A tick played after the clearing must not bring "b" back: "a" stays the one record
    // forwarded.
    queue_.Tick();
    EXPECT_EQ(forwarded_.size(), 1);
}

// The lines are parted by a carriage return alone, with none after the closing tag: 120 characters
// of text and 6 separators make the 126 bytes.
TEST(VideoAlarmMessageTest, AReaderRecordGivesTheSevenLinesByteForByte) {
    const QByteArray record = QByteArray::fromHex("03000500000066000007");
    const QByteArray message =
        VideoAlarmMessage::Build(EventRecord::ObjectType(record), EventRecord::ObjectNumber(record),
                                 EventRecord::EventCode(record));
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r"
                                "<root>\r"
                                "<message>evenement</message>\r"
                                "<mod>3</mod>\r"
                                "<num>5</num>\r"
                                "<even>102</even>\r"
                                "</root>";
    EXPECT_EQ(message, expected);
    EXPECT_EQ(message.size(), 126);
    EXPECT_FALSE(message.contains('\n'));
    EXPECT_TRUE(VideoAlarmMessage::Build(3, 258, 101).contains("\r<num>258</num>\r"));
    EXPECT_TRUE(
        VideoAlarmMessage::Build(255, 65535, 113).contains("<mod>255</mod>\r<num>65535</num>"));
}

// The range goes well past both ends of the alarm codes, so the neighbours 100, 109, 110 and 114
// are checked as silent too.
TEST(VideoAlarmMessageTest, OnlyTheAlarmCodesRaiseAMessage) {
    for (int code = 0; code < 400; ++code) {
        const bool expected = (code >= 101 && code <= 108) || (code >= 111 && code <= 113);
        EXPECT_EQ(VideoAlarmMessage::RaisesAlarm(code), expected) << code;
    }
}

// The value stays in 64 bits until its range is checked: cut to 16 bits, 70000 would pass as port
// 4464. Text that is not wholly a number gives 0, so "12ab" is not read as 12. Since 0 counts as
// usable, a caller that needs a real port has to test for 0 itself.
TEST(GatewaySettingsTest, PortsAreReadAsIntegersNeverCut) {
    const struct {
        const char* text;
        qint64 port;
        bool usable;
    } cases[] = {
        {"", 0, true},           {"abc", 0, true},       {"4001", 4001, true},
        {" 4001 ", 4001, true},  {"65535", 65535, true}, {"65536", 65536, false},
        {"70000", 70000, false}, {"-1", -1, false},      {"12ab", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GatewaySettings::PortValue(c.text), c.port) << c.text;
        EXPECT_EQ(GatewaySettings::IsUsablePort(GatewaySettings::PortValue(c.text)), c.usable)
            << c.text;
    }
}

TEST(GatewaySettingsTest, ReadsTheFourKeysAndTheAllowList) {
    QTemporaryDir folder;
    IniFile ini(folder.path() + "/Tessaline.ini");
    ini.WriteString("Frontal", "SupervPort", "4001");
    ini.WriteString("Frontal", "SupervMesg", "0");
    ini.WriteString("Video", "VideoPort", "5500");
    ini.WriteString("Video", "VideoIp", "video.local");
    // Semicolon, comma and space all separate entries, and "bad" is dropped without spoiling its
    // neighbours: four entries leave three addresses.
    ini.WriteString("Frontal", "SupervAllow", "10.0.0.5; 10.0.0.6,bad 10.0.0.7");
    const GatewaySettings settings = GatewaySettings::Read(ini);
    EXPECT_EQ(settings.supervPort, 4001);
    EXPECT_FALSE(settings.messages);
    EXPECT_EQ(settings.videoPort, 5500);
    EXPECT_EQ(settings.videoIp, "video.local");
    EXPECT_TRUE(settings.HasVideoLink());
    EXPECT_EQ(settings.allowedPeers.size(), 3);
    EXPECT_TRUE(settings.AcceptsPeer(QHostAddress("10.0.0.6")));
    // An IPv4 peer reaching a dual-stack socket is reported in this mapped form, so it has to
    // match the plain IPv4 entry.
    EXPECT_TRUE(settings.AcceptsPeer(QHostAddress("::ffff:10.0.0.7")));
    EXPECT_FALSE(settings.AcceptsPeer(QHostAddress("10.0.0.8")));

    // No such file was written, so every value read here is a default.
    const GatewaySettings defaults = GatewaySettings::Read(IniFile(folder.path() + "/none.ini"));
    EXPECT_EQ(defaults.supervPort, 0);
    EXPECT_TRUE(defaults.messages);
    EXPECT_FALSE(defaults.HasVideoLink());
    EXPECT_EQ(defaults.supervAllow, "127.0.0.1");
    EXPECT_TRUE(defaults.AcceptsPeer(QHostAddress::LocalHost)) << "no list: the local host";
    EXPECT_FALSE(defaults.AcceptsPeer(QHostAddress("127.0.0.2")));
    EXPECT_FALSE(defaults.AcceptsPeer(QHostAddress("192.0.2.1")));
    EXPECT_FALSE(GatewaySettings().AcceptsPeer(QHostAddress("192.0.2.1")))
        << "settings never read: the local host alone too";
    // A blank list counts as a missing one and falls back to the local host.
    IniFile empty(folder.path() + "/empty.ini");
    empty.WriteString("Frontal", "SupervAllow", " ");
    EXPECT_EQ(GatewaySettings::Read(empty).allowedPeers,
              QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
}

// The text is compared, not its numeric value: "00" leaves the messages on, and so does an empty
// text.
TEST(GatewaySettingsTest, MessagesStayOnForAnyTextButZero) {
    for (const char* text : {"", "1", "00", "non"}) {
        QTemporaryDir folder;
        IniFile ini(folder.path() + "/Tessaline.ini");
        ini.WriteString("Frontal", "SupervMesg", text);
        EXPECT_TRUE(GatewaySettings::Read(ini).messages) << text;
    }
}

// Unlike a blank list, one with text but no valid address does not fall back to the local host.
// "localhost" is a name, not an address, so it parses to an empty list, and an empty list refuses
// even 127.0.0.1.
TEST(GatewaySettingsTest, AListOfNothingButBadEntriesAllowsNobody) {
    GatewaySettings settings;
    settings.supervAllow = "localhost";
    settings.allowedPeers = GatewaySettings::ParseAllowedPeers(settings.supervAllow);
    EXPECT_FALSE(settings.AcceptsPeer(QHostAddress::LocalHost));
}

} // namespace
} // namespace tess
