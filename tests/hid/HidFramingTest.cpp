// The bytes on the wire: how a frame is cut into 65-byte output reports on each channel, and
// how a controller's answer is joined from its input reports.
#include "common/hid/HidAnswerReassembly.h"
#include "common/hid/THidOutputReport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tess;

namespace {

// Frame bytes that are never zero, so that padding shows.
QByteArray Frame(int size) {
    QByteArray frame(size, '\0');
    for (int i = 0; i < size; ++i)
        frame[i] = static_cast<char>(i % 251 + 1);
    return frame;
}

// One input report: the piece byte, then 63 answer bytes filled with fill.
QByteArray Piece(unsigned char pieceByte, char fill) {
    QByteArray report(64, fill);
    report[0] = static_cast<char>(pieceByte);
    return report;
}

struct ControllerFraming {
    int frameSize;
    std::vector<unsigned char> pieceBytes;
};

class ControllerFramingTest : public ::testing::TestWithParam<ControllerFraming> {};

TEST_P(ControllerFramingTest, CutsTheFrameIntoNumberedPieces) {
    const ControllerFraming& c = GetParam();
    const QByteArray frame = Frame(c.frameSize);
    const std::vector<QByteArray> reports = THidOutputReport::Split('C', frame);
    ASSERT_EQ(reports.size(), c.pieceBytes.size());
    for (size_t k = 0; k < reports.size(); ++k) {
        const QByteArray& report = reports[k];
        ASSERT_EQ(report.size(), 65);
        EXPECT_EQ(report[0], '\0') << "report " << k;
        EXPECT_EQ(static_cast<unsigned char>(report[1]), c.pieceBytes[k]) << "report " << k;
        for (int i = 0; i < 63; ++i) {
            const int at = static_cast<int>(k) * 63 + i;
            const char expected = at < frame.size() ? frame[at] : '\0';
            ASSERT_EQ(report[2 + i], expected) << "report " << k << " byte " << 2 + i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ControllerFramingTest,
    ::testing::Values(ControllerFraming{38, {0x80}},              // login frame
                      ControllerFraming{173, {0x00, 0x01, 0x82}}, // largest record frame
                      ControllerFraming{63, {0x00, 0x81}},        // second report holds nothing
                      ControllerFraming{62, {0x80}},              //
                      ControllerFraming{6, {0x80}},               // poll and end frames
                      ControllerFraming{126, {0x00, 0x01, 0x82}}, //
                      ControllerFraming{255, {0x00, 0x01, 0x02, 0x03, 0x84}}));

TEST(EnrollerFramingTest, SendsTheFrameInOneReportAfterTheReportIdentifier) {
    for (const char channel : {'I', 'U'}) {
        for (const int size : {1, 10, 63}) {
            const QByteArray frame = Frame(size);
            const std::vector<QByteArray> reports = THidOutputReport::Split(channel, frame);
            ASSERT_EQ(reports.size(), 1u) << channel << " " << size;
            QByteArray expected(65, '\0');
            expected.replace(1, size, frame);
            EXPECT_EQ(reports[0], expected) << channel << " " << size;
        }
    }
}

TEST(OutputReportLimitsTest, RefusesFramesThatCannotBeCarriedWhole) {
    // An enroller frame longer than its one report, a controller frame whose piece index would
    // run into the last-piece flag, and an unknown channel.
    EXPECT_TRUE(THidOutputReport::Split('I', Frame(64)).empty());
    EXPECT_TRUE(THidOutputReport::Split('U', Frame(64)).empty());
    EXPECT_TRUE(THidOutputReport::Split('C', Frame(128 * 63)).empty());
    EXPECT_TRUE(THidOutputReport::Split('X', Frame(10)).empty());

    const std::vector<QByteArray> longest = THidOutputReport::Split('C', Frame(128 * 63 - 1));
    ASSERT_EQ(longest.size(), 128u);
    EXPECT_EQ(static_cast<unsigned char>(longest.back()[1]), 0xFF);
}

TEST(AnswerReassemblyTest, JoinsPiecesInIndexOrder) {
    HidAnswerReassembly join;
    const QByteArray one = Piece(0x80, 'A');
    EXPECT_EQ(join.Take(reinterpret_cast<const unsigned char*>(one.constData()), 64),
              HidAnswerReassembly::Outcome::Complete);
    EXPECT_EQ(join.Answer(), QByteArray(63, 'A'));

    // Eight pieces fill 504 of the 512 bytes; each lands at index × 63.
    QByteArray expected;
    for (int k = 0; k < 8; ++k) {
        const QByteArray piece =
            Piece(static_cast<unsigned char>(k | (k == 7 ? 0x80 : 0)), static_cast<char>('a' + k));
        const auto outcome =
            join.Take(reinterpret_cast<const unsigned char*>(piece.constData()), 64);
        EXPECT_EQ(outcome, k == 7 ? HidAnswerReassembly::Outcome::Complete
                                  : HidAnswerReassembly::Outcome::Incomplete);
        expected += QByteArray(63, static_cast<char>('a' + k));
    }
    EXPECT_EQ(join.Answer().size(), 504);
    EXPECT_EQ(join.Answer(), expected);
}

TEST(AnswerReassemblyTest, ShortReportLeavesNoBytesOfAnEarlierAnswer) {
    HidAnswerReassembly join;
    const QByteArray first = Piece(0x00, 'X');
    const QByteArray last = Piece(0x81, 'Y');
    join.Take(reinterpret_cast<const unsigned char*>(first.constData()), 64);
    join.Take(reinterpret_cast<const unsigned char*>(last.constData()), 64);

    // A last piece of only 5 bytes after its own lost first piece: zeros, never 'X' or 'Y'.
    const QByteArray shortLast = QByteArray("\x81OK", 3);
    EXPECT_EQ(join.Take(reinterpret_cast<const unsigned char*>(shortLast.constData()), 3),
              HidAnswerReassembly::Outcome::Complete);
    QByteArray expected(126, '\0');
    expected.replace(63, 2, "OK");
    EXPECT_EQ(join.Answer(), expected);
}

TEST(AnswerReassemblyTest, PiecePastTheBufferDiscardsTheAnswer) {
    for (const unsigned char bad : {0x08, 0x88, 0x7F, 0xFF}) {
        HidAnswerReassembly join;
        const QByteArray first = Piece(0x00, 'X');
        const QByteArray overrun = Piece(bad, 'Z');
        EXPECT_EQ(join.Take(reinterpret_cast<const unsigned char*>(first.constData()), 64),
                  HidAnswerReassembly::Outcome::Incomplete);
        EXPECT_EQ(join.Take(reinterpret_cast<const unsigned char*>(overrun.constData()), 64),
                  HidAnswerReassembly::Outcome::Overrun)
            << int(bad);

        // The discarded pieces do not leak into the next answer.
        const QByteArray next = Piece(0x81, 'N');
        EXPECT_EQ(join.Take(reinterpret_cast<const unsigned char*>(next.constData()), 64),
                  HidAnswerReassembly::Outcome::Complete);
        EXPECT_EQ(join.Answer(), QByteArray(63, '\0') + QByteArray(63, 'N')) << int(bad);
    }
}

} // namespace
