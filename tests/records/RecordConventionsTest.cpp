// The packing rules every parameter record shares: digit strings, dates and times, text slots,
// letters, sector masks, the frame head and the answers a parser accepts.
#include "common/records/RecordPacking.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tess::test {
namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

enum class Helper { Digits, DateTime5, HolidayDate, StepTime };

// One conversion and the bytes it must give. The size of the expected bytes also sets how large an
// area the test checks, so a helper that writes more or fewer bytes is noticed.
struct PackingCase {
    const char* name;
    Helper helper;
    const char* text;
    int length;           // area length for PackDigits
    const char* expected; // hex of the area
};

class PackingTest : public ::testing::TestWithParam<PackingCase> {};

TEST_P(PackingTest, PacksTheAreaAndLeavesItsNeighboursAlone) {
    const PackingCase& c = GetParam();
    // Guard bytes around the area show any write outside it.
    const int area = static_cast<int>(QByteArray::fromHex(c.expected).size());
    // The area starts at offset 1, between the two guard bytes. The filler is not 0, so a byte
    // that the helper should clear but skips shows up as 77.
    QByteArray body(area + 2, '\x77');
    switch (c.helper) {
    case Helper::Digits:
        RecordPacking::PackDigits(c.text, body, 1, c.length);
        break;
    case Helper::DateTime5:
        RecordPacking::EncodeDateTime5(c.text, body, 1);
        break;
    case Helper::HolidayDate:
        RecordPacking::ParseHolidayDate(c.text, body, 1);
        break;
    case Helper::StepTime:
        RecordPacking::ParseStepTime(c.text, body, 1);
        break;
    }
    EXPECT_EQ(body.mid(1, area).toHex(' '), Hex(c.expected).toHex(' '));
    EXPECT_EQ(body.at(0), '\x77');
    EXPECT_EQ(body.at(area + 1), '\x77');
}

// Digits go two to a byte from the left. The digit 0 becomes A because a zero half byte means no
// digit: 100 gives 1A A0 00, and 12345 gives 12 34 50. Dates are sent as year less 2000, month,
// day: 25/12/2026 08:30 gives 1A 0C 19 08 1E. Seconds are dropped, not rounded, so 23:59:58 stays
// 17 3B. An empty text clears the whole area.
INSTANTIATE_TEST_SUITE_P(
    Helpers, PackingTest,
    ::testing::Values(
        PackingCase{"DigitsEmpty", Helper::Digits, "", 3, "000000"},
        PackingCase{"DigitsSix", Helper::Digits, "596302", 3, "5963A2"},
        PackingCase{"DigitsZeroIsA", Helper::Digits, "100", 3,
                    "1AA0"
                    "00"},
        PackingCase{"DigitsOneDigit", Helper::Digits, "7", 3, "700000"},
        PackingCase{"DigitsOddCount", Helper::Digits, "12345", 3, "123450"},
        PackingCase{"DigitsSixteen", Helper::Digits, "1234567890123456", 8, "123456789A123456"},
        PackingCase{"DigitsTooManyAreCut", Helper::Digits, "12345678", 3, "123456"},
        PackingCase{"DateTime", Helper::DateTime5, "25/12/2026 08:30", 0, "1A0C19081E"},
        PackingCase{"DateTimeNewYear", Helper::DateTime5, "01/01/2030 00:00", 0, "1E01010000"},
        PackingCase{"DateTimeSeconds", Helper::DateTime5, "01/01/2030 23:59:58", 0, "1E0101173B"},
        PackingCase{"DateTimeEmpty", Helper::DateTime5, "", 0, "0000000000"},
        PackingCase{"HolidayDate", Helper::HolidayDate, "01/05/2027", 0, "1B0501"},
        PackingCase{"HolidayDateEmpty", Helper::HolidayDate, "", 0, "000000"},
        PackingCase{"StepTime", Helper::StepTime, "07:45", 0, "072D"},
        PackingCase{"StepTimeSeconds", Helper::StepTime, "23:59:00", 0, "173B"},
        PackingCase{"StepTimeEmpty", Helper::StepTime, "", 0, "0000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackingErrors, ShortTextsAndAreasOutsideTheBodyThrowWithoutWriting) {
    QByteArray body(8, '\x77');
    // A date without its time cannot give five numbers.
    EXPECT_THROW(RecordPacking::EncodeDateTime5("01/01/2030", body, 0), std::out_of_range);
    EXPECT_THROW(RecordPacking::ParseHolidayDate("01/05", body, 0), std::out_of_range);
    // The hour alone is not enough: an empty part after the colon counts as missing, not as 0.
    EXPECT_THROW(RecordPacking::ParseStepTime("7:", body, 0), std::out_of_range);
    QByteArray guarded(8, '\x77');
    // The areas end one byte too far: 6 + 3 and 4 + 5 both give 9 in a body of 8.
    EXPECT_THROW(RecordPacking::PackDigits("1234", guarded, 6, 3), std::out_of_range);
    EXPECT_THROW(RecordPacking::EncodeDateTime5("01/01/2030 00:00", guarded, 4), std::out_of_range);
    // The range is checked before the first byte is written, so a throw leaves the body as it was.
    EXPECT_EQ(guarded, QByteArray(8, '\x77'));
}

// The slot covers offsets 1 to 17, so 16 characters fit and the NUL falls on 17. Byte 18 keeps the
// filler 55 and shows any overrun.
TEST(RecordBody, TextSlotsHoldAtMostWidthMinusOneCharactersAndANul) {
    TRecordBody body(20, '\x55');
    body.PutText(1, 17, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(body.Bytes().mid(1, 16), QByteArray("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(body.Byte(17), 0);
    EXPECT_EQ(body.Byte(18), 0x55);
    EXPECT_EQ(body.Text(1, 17), QStringLiteral("ABCDEFGHIJKLMNOP"));

    // A longer text is cut so the NUL stays inside the slot.
    body.PutText(1, 17, QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
    EXPECT_EQ(body.Byte(17), 0);
    EXPECT_EQ(body.Byte(18), 0x55);

    // NULL gives the NUL alone; a received slot without NUL stops at its width.
    body.PutText(1, 17, QVariant());
    // Only the first byte needs checking, since reading a slot stops at its first NUL.
    EXPECT_EQ(body.Byte(1), 0);
    TRecordBody received(QByteArray("XABCDEFGHIJKLMNOPQRSTU"), 20);
    // Reading may use the full width: four bytes give four characters here, whereas writing keeps
    // the last one for the NUL.
    EXPECT_EQ(received.Text(1, 4), QStringLiteral("ABCD"));

    // ISO 8859-1 both ways.
    body.PutText(1, 17, QStringLiteral("Entrée"));
    // The accented letter takes a single byte at offset 5. In UTF-8 it would take two and push the
    // rest of the text along.
    EXPECT_EQ(body.Byte(5), 0xE9);
    EXPECT_EQ(body.Text(1, 17), QStringLiteral("Entrée"));
}

// All sectors are kept as -1 in the database and sent as FFFFFFFF, so the four bytes have to be
// read as a signed number to give -1 again. NULL means no sector and gives zeros.
TEST(RecordBody, SectorMasksAreFourBigEndianBytesReadBackSigned) {
    TRecordBody body(4);
    body.PutSectorMask(0, QVariant(qlonglong(-1)));
    EXPECT_EQ(body.Bytes(), Hex("FFFFFFFF"));
    EXPECT_EQ(body.SectorMask(0), -1);
    body.PutSectorMask(0, 5);
    EXPECT_EQ(body.Bytes(), Hex("00000005"));
    EXPECT_EQ(body.SectorMask(0), 5);
    body.PutSectorMask(0, QVariant());
    EXPECT_EQ(body.Bytes(), Hex("00000000"));
}

TEST(RecordBody, LettersNeedACharacterAndIgnoreThePaddingOfCharColumns) {
    TRecordBody body(2);
    body.PutLetter(0, QStringLiteral("O   "));
    EXPECT_EQ(body.Byte(0), 'O');
    EXPECT_EQ(body.Letter(0), QStringLiteral("O"));
    // NULL, an empty text and a CHAR column holding only blanks all count as no letter, and each
    // one throws instead of sending a 0 or a blank.
    for (const QVariant& empty :
         {QVariant(), QVariant(QString()), QVariant(QStringLiteral("    "))})
        EXPECT_THROW(body.PutLetter(1, empty), std::out_of_range);
    // Offsets run from 0 to 1 in a body of two bytes, so 2 is already outside.
    EXPECT_THROW(body.PutByte(2, 1), std::out_of_range);
    // A received body may be longer than asked for but not shorter: three bytes cannot fill four.
    EXPECT_THROW(TRecordBody(QByteArray(3, 'x'), 4), std::out_of_range);
}

// Index 300 is 012C and the length 102 is 0066, so the frame has 6 + 102 = 108 bytes. A request
// has the same head with 05 in place of 04 and no body, yet it still names the body length of the
// table.
TEST(RecordFrame, HeadCarriesTheIndexBigEndianAndTheTableLength) {
    const QByteArray frame = TRecordFrame::Build(TTableCode::tcUsers, 300, TRecordBody(102));
    EXPECT_EQ(frame.left(6), Hex("040C012C0066"));
    EXPECT_EQ(frame.size(), 108);
    EXPECT_EQ(TRecordFrame::Request(TTableCode::tcReaders, 5), Hex("050A0005003C"));
    // A body one byte short of the table's 60 is refused when the frame is built, before it could
    // be sent.
    EXPECT_THROW(TRecordFrame::Build(TTableCode::tcReaders, 0, TRecordBody(59)),
                 std::invalid_argument);
}

TEST(RecordFrame, AShortOrWordAnswerIsAnErrorOfTheTable) {
    // All three answers are shorter than the 66 bytes of head and body; the last lacks a single
    // byte.
    for (const QByteArray& answer :
         {QByteArray("ERROR"), QByteArray("ACK"), Hex("050A0000003C") + QByteArray(59, 'x')}) {
        try {
            TRecordFrame::AnswerBody(TTableCode::tcReaders, answer, 29);
            ADD_FAILURE() << "accepted " << answer.toHex().constData();
        } catch (const TRecordError& e) {
            // The index 29 comes back as the caller gave it, while the text belongs to the table
            // asked for.
            EXPECT_EQ(e.InfoIndex(), 29);
            EXPECT_EQ(e.InfoText(), QStringLiteral("BD erreur modules lecteurs prox"));
        }
    }
    // A longer answer (the link adds a NUL) gives exactly the table's body.
    const QByteArray answer = Hex("050A0000003C") + QByteArray(60, 'x') + QByteArray(1, '\0');
    EXPECT_EQ(TRecordFrame::AnswerBody(TTableCode::tcReaders, answer, 29).Bytes(),
              QByteArray(60, 'x'));
}

} // namespace
} // namespace tess::test
