// The desk enroller's reports: acknowledgements, kinds and format names, the 64-bit number,
// the internal enroller's masks and the fitting to the desk length.
#include "workstation/users/TEnrollerReport.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// Builds a full-size report with the kind, the format and the number from byte 2 on, high byte
// first. 0xFEDCBA9876543210 puts 0xFE in byte 2 and 0x10 in byte 9.
QByteArray Reading(int kind, int format, quint64 number) {
    QByteArray bytes(TEnrollerReport::Size, '\0');
    bytes[0] = char(kind);
    bytes[1] = char(format);
    for (int i = 0; i < 8; ++i)
        bytes[2 + i] = char((number >> (56 - 8 * i)) & 0xFF);
    bytes[10] = char(0x55); // past the number: never read
    return bytes;
}

TEST(EnrollerReportTest, ResetAndPollReports) {
    // Both reports are 63 bytes long, 3 + 60 and 1 + 62; the report identifier is not part of
    // them.
    EXPECT_EQ(TEnrollerReport::ResetReport(), QByteArray("RAZ") + QByteArray(60, '\0'));
    EXPECT_EQ(TEnrollerReport::PollReport(), QByteArray(1, '\x01') + QByteArray(62, '\0'));
}

TEST(EnrollerReportTest, AcknowledgementIsTheTextAckUpToTheFirstZero) {
    EXPECT_TRUE(TEnrollerReport(QByteArray("ACK")).IsAcknowledgement());
    // The explicit length 7 is needed, because without it QByteArray would stop at the zero and
    // the bytes after it would not be tested.
    EXPECT_TRUE(TEnrollerReport(QByteArray("ACK\0xyz", 7)).IsAcknowledgement());
    EXPECT_FALSE(TEnrollerReport(QByteArray("ACKS")).IsAcknowledgement());
    EXPECT_FALSE(TEnrollerReport(Reading(1, 3, 255)).IsAcknowledgement());
    // With no zero at all the whole array is the text, so the search must end at the array's size.
    EXPECT_FALSE(TEnrollerReport(QByteArray(63, 'A')).IsAcknowledgement());
}

TEST(EnrollerReportTest, NumberIsUnsignedBigEndian) {
    // The top bit is set here, so a signed conversion or a reversed byte order would show.
    EXPECT_EQ(TEnrollerReport(Reading(1, 3, 0xFEDCBA9876543210ULL)).Number(),
              0xFEDCBA9876543210ULL);
    EXPECT_EQ(TEnrollerReport(Reading(1, 3, 255)).Number(), 255u);
}

TEST(EnrollerReportTest, LabelIsKindThenFormatWithoutSeparator) {
    EXPECT_EQ(TEnrollerReport(Reading(1, 3, 1)).LabelText(),
              QString::fromUtf8("Enrôleur externeWiegand 26"));
    EXPECT_EQ(TEnrollerReport(Reading(2, 0, 0)).LabelText(),
              QString::fromUtf8("Enrôleur interneErreur"));
    // A kind or a format outside the known ones adds nothing to the label: kind 3 leaves the
    // format alone, format 10 leaves the kind alone.
    EXPECT_EQ(TEnrollerReport(Reading(3, 9, 1)).LabelText(), "Wiegand 50");
    EXPECT_EQ(TEnrollerReport(Reading(1, 10, 1)).LabelText(),
              QString::fromUtf8("Enrôleur externe"));
    EXPECT_FALSE(TEnrollerReport(Reading(2, 0, 0)).CarriesNumber());
}

// One reading with the internal box ticked or not, the chosen format row (-1 when none is chosen)
// and the number of digits wanted.
struct NumberCase {
    const char* name;
    quint64 number;
    bool internal;
    int format;
    int length;
    const char* text;
};

// GoogleTest finds this by the type's namespace and prints the case name instead of raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class EnrollerNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EnrollerNumberTest, MaskedAndFitted) {
    const NumberCase& c = GetParam();
    // The report is the same kind and format for all cases, so only the arguments decide the mask.
    EXPECT_EQ(TEnrollerReport(Reading(1, 3, c.number)).NumberText(c.internal, c.format, c.length),
              QString::fromLatin1(c.text));
}

// Masking comes before fitting. Wiegand 40 keeps the low 40 bits, so 0xFF12345678AA becomes
// 0x12345678AA, or 78187493546, padded to 16. The largest number, 18446744073709551615, has 20
// digits and loses its first four.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnrollerNumberTest,
    ::testing::Values(
        NumberCase{"PaddedToThirteen", 255, false, 1, 13, "0000000000255"},
        NumberCase{"LongerKeepsLastDigits", 123456, false, 0, 4, "3456"},
        NumberCase{"ExactLength", 1234, false, 0, 4, "1234"},
        NumberCase{"Wiegand26Keeps24Bits", 0xAB123456, true, 1, 13, "0000001193046"},
        NumberCase{"UntickedKeepsEveryBit", 0xAB123456, false, 1, 13, "0002870096982"},
        NumberCase{"DataClockKeepsEveryBit", 0xAB123456, true, 0, 13, "0002870096982"},
        NumberCase{"NothingChosenKeepsEveryBit", 0xAB123456, true, -1, 13, "0002870096982"},
        NumberCase{"Wiegand40", 0xFF12345678AAULL, true, 6, 16, "0000078187493546"},
        NumberCase{"LargestNumberCutToSixteen", 0xFFFFFFFFFFFFFFFFULL, false, 0, 16,
                   "6744073709551615"}),
    [](const auto& info) { return info.param.name; });

} // namespace
