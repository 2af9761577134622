// The three datagrams of the controller search, the answer table of one search, the PC address
// the controllers are pointed at, and the port check of a configuration.
#include "tests/simulators/DiscoveryControllerSimulator.h"
#include "tests/support/QStringPrinter.h"
#include "workstation/commands/DiscoveryAnswerTable.h"
#include "workstation/commands/PcAddress.h"
#include "workstation/commands/TDiscoveryAnswer.h"
#include "workstation/commands/TDiscoveryConfigFrame.h"
#include "workstation/commands/TDiscoveryRequest.h"
#include "workstation/link/NetworkValidation.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Builds requests, answers and configuration frames in memory and compares them byte by byte or
// cell by cell, with no socket and no window. Answers come from a SimulatedDiscoveryController
// that DiscoveryControllerSimulator::Answer turns into a datagram, and are read back through
// TDiscoveryAnswer or handed to a DiscoveryAnswerTable. Requests and frames share the same first
// nineteen bytes, so they are also fed to the answer check, which must turn them down. Table tests
// call Clear before the first Add or Tick; the last tests need only addresses and port texts.
TEST(DiscoveryDatagramsTest, TheRequestIsTwentyAsciiBytesEndingInAQuestionMark) {
    const QByteArray request = TDiscoveryRequest::Bytes();
    EXPECT_EQ(request, QByteArray("Tessaline centrale ?"));
    EXPECT_EQ(request.size(), TDiscoveryRequest::Size);
    EXPECT_FALSE(TDiscoveryAnswer::IsAnswer(request));
}

// One controller and the ten texts expected for it. The list is compared whole, so its order must
// follow the one the test builds. `name` ends up in the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct CellCase {
    const char* name;
    SimulatedDiscoveryController controller;
    QStringList cells; // MAC, model, version, number, DHCP, port, IP, mask, gateway, DNS
};

// Starts from the simulator's default controller and lets `edit` change only what the case is
// about; an empty lambda gives the default itself.
SimulatedDiscoveryController Controller(std::function<void(SimulatedDiscoveryController&)> edit) {
    SimulatedDiscoveryController c;
    edit(c);
    return c;
}

class AnswerCellsTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(AnswerCellsTest, EachFieldIsShownAsItsCell) {
    const CellCase& c = GetParam();
    // A round trip: the simulator encodes the fields and TDiscoveryAnswer decodes them, so a wrong
    // offset on either side shows as a wrong cell.
    const TDiscoveryAnswer answer(DiscoveryControllerSimulator::Answer(c.controller));
    const QStringList cells{answer.MacCell(),
                            answer.ModelCell(),
                            answer.VersionCell(),
                            answer.NumberCell(),
                            answer.DhcpCell("OUI", "NON"),
                            answer.PortCell(),
                            answer.AddressCell(TDiscoveryAnswer::IpAddress),
                            answer.AddressCell(TDiscoveryAnswer::SubnetMask),
                            answer.AddressCell(TDiscoveryAnswer::Gateway),
                            answer.AddressCell(TDiscoveryAnswer::Dns)};
    EXPECT_EQ(cells, c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Discovery, AnswerCellsTest,
    ::testing::Values(CellCase{"Factory6150",
                               Controller([](auto&) {}),
                               {"A1:B2:C3", "6150", "1.002", "1", "NON", "1025", "10.0.178.195",
                                "255.255.255.0", "", ""}},
                      CellCase{"Dhcp6130HighPort",
                               Controller([](auto& c) {
                                   // The cell shows the last three bytes only, each with its
                                   // leading zero: 00 05 0F becomes "00:05:0F".
                                   c.mac = QByteArray::fromHex("00000000050F");
                                   c.modelCode = 0x1B;
                                   c.dhcp = 'O';
                                   // Above 32767, so a port read as a signed 16-bit value would
                                   // come out as -2.
                                   c.port = 65534;
                                   // The minor part is padded to three digits: 12 and 34 give
                                   // "12.034".
                                   c.major = 12;
                                   c.minor = 34;
                                   c.number = 10;
                                   c.ip = {192, 168, 1, 200};
                                   c.gateway = {192, 168, 1, 1};
                                   c.dns = {8, 8, 4, 4};
                               }),
                               {"00:05:0F", "6130", "12.034", "10", "OUI", "65534", "192.168.1.200",
                                "255.255.255.0", "192.168.1.1", "8.8.4.4"}},
                      CellCase{"OtherModelLowerCaseDhcp",
                               Controller([](auto& c) {
                                   // A code without a known model leaves the model cell empty, and
                                   // the other cells are still read.
                                   c.modelCode = 0x4C;
                                   // Only the capital letter means yes, so this one must read
                                   // "NON".
                                   c.dhcp = 'o';
                                   c.major = 0;
                                   c.minor = 0;
                                   c.mask = {};
                               }),
                               {"A1:B2:C3", "", "0.000", "1", "NON", "1025", "10.0.178.195", "", "",
                                ""}},
                      CellCase{"Model6170",
                               Controller([](auto& c) { c.modelCode = 0x4B; }),
                               {"A1:B2:C3", "6170", "1.002", "1", "NON", "1025", "10.0.178.195",
                                "255.255.255.0", "", ""}}),
    [](const auto& info) { return info.param.name; });

TEST(DiscoveryDatagramsTest, FactoryConfigurationIsTenZeroAndTheLastTwoMacBytes) {
    SimulatedDiscoveryController c; // MAC ..:B2:C3, IP 10.0.178.195
    EXPECT_TRUE(TDiscoveryAnswer(DiscoveryControllerSimulator::Answer(c)).IsFactoryConfiguration());
    // Each address breaks one part of the rule: the two MAC bytes swapped, a second byte that is
    // not 0, and a start other than 10.0.
    for (const auto& ip : {SimulatedDiscoveryController::Address{10, 0, 0xC3, 0xB2},
                           SimulatedDiscoveryController::Address{10, 1, 0xB2, 0xC3},
                           SimulatedDiscoveryController::Address{192, 168, 0xB2, 0xC3}}) {
        c.ip = ip;
        EXPECT_FALSE(
            TDiscoveryAnswer(DiscoveryControllerSimulator::Answer(c)).IsFactoryConfiguration());
    }
}

// After the 21 bytes of text come the number at 21, the MAC at 22, the DHCP letter at 28, the port
// at 29, then the addresses at 31, 35, 39, 43 and 47, and a closing zero at 51.
TEST(DiscoveryDatagramsTest, TheConfigurationFrameLaysOutFiftyTwoBytes) {
    TDiscoveryConfigFrame frame;
    frame.number = 7;
    frame.mac = QByteArray::fromHex("0050C2A1B2C3");
    frame.dhcp = false;
    // Two different bytes, so the expected "1234" also proves that the high byte goes first.
    frame.port = 0x1234;
    frame.ip = {192, 168, 1, 50};
    frame.mask = {255, 255, 255, 0};
    frame.gateway = {192, 168, 1, 1};
    frame.dns = {192, 168, 1, 2};
    frame.pcAddress = {192, 168, 1, 10};
    const QByteArray bytes = frame.Bytes();
    ASSERT_EQ(bytes.size(), 52);
    EXPECT_EQ(bytes.left(21), QByteArray("Tessaline centrale W "));
    EXPECT_EQ(bytes.mid(21), QByteArray::fromHex("07"
                                                 "0050C2A1B2C3"
                                                 "4E"
                                                 "1234"
                                                 "C0A80132"
                                                 "FFFFFF00"
                                                 "C0A80101"
                                                 "C0A80102"
                                                 "C0A8010A"
                                                 "00"));
    frame.dhcp = true;
    // Offset 28 is 21 bytes of text, one of number and six of MAC; the letter was 'N' (4E) before.
    EXPECT_EQ(frame.Bytes().at(28), 'O');
    EXPECT_FALSE(TDiscoveryAnswer::IsAnswer(bytes));
}

TEST(DiscoveryAnswerTableTest, OnlyAnswersAreKeptTenAtMostAndSixtyFourBytesEach) {
    DiscoveryAnswerTable table;
    table.Clear();
    QByteArray request = TDiscoveryRequest::Bytes();
    EXPECT_FALSE(table.Add(request));
    TDiscoveryConfigFrame frame;
    EXPECT_FALSE(table.Add(frame.Bytes()));
    // Eighteen bytes: too short to have a kind letter at index 19.
    EXPECT_FALSE(table.Add(QByteArray("Tessaline centrale")));
    // Nineteen bytes then "R": exactly long enough.
    QByteArray shortest(20, 'x');
    shortest[19] = 'R';
    // The first nineteen bytes are not the usual text, so what lets this one in is its length and
    // the 'R' at index 19.
    EXPECT_TRUE(table.Add(shortest));
    // A short answer is filled up to 64 bytes, which lets the field readers work at fixed offsets
    // without checking the length.
    EXPECT_EQ(table.Answer(0).Bytes().size(), 64);
    EXPECT_EQ(table.Answer(0).Number(), 0) << "past its end a short answer reads zeros";

    SimulatedDiscoveryController longer;
    longer.answerSize = 70;
    ASSERT_EQ(DiscoveryControllerSimulator::Answer(longer).size(), 70);
    EXPECT_TRUE(table.Add(DiscoveryControllerSimulator::Answer(longer)));
    // What lies beyond 64 bytes is cut off; the answer itself is not refused.
    EXPECT_EQ(table.Answer(1).Bytes(), DiscoveryControllerSimulator::Answer(longer).left(64));

    // Places 0 and 1 are taken, so eight more answers fill the table to ten.
    for (int i = 2; i < 10; ++i)
        EXPECT_TRUE(table.Add(DiscoveryControllerSimulator::Answer(
            SimulatedDiscoveryController::Factory(i, quint8(i)))));
    EXPECT_EQ(table.Count(), 10);
    EXPECT_FALSE(table.Add(
        DiscoveryControllerSimulator::Answer(SimulatedDiscoveryController::Factory(5, 0x55))))
        << "an eleventh answer is dropped";
    EXPECT_EQ(table.Count(), 10);

    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    // Clear also rewinds the countdown, so a new search gets its full ten ticks.
    EXPECT_EQ(table.TicksLeft(), 10);
}

TEST(DiscoveryAnswerTableTest, RowsGoByNumberThenArrivalAndLeaveOutOtherNumbers) {
    DiscoveryAnswerTable table;
    table.Clear();
    for (const auto& [number, tail] :
         {std::pair{3, 0x01}, {1, 0x02}, {0, 0x03}, {3, 0x04}, {11, 0x05}, {10, 0x06}})
        ASSERT_TRUE(table.Add(DiscoveryControllerSimulator::Answer(
            SimulatedDiscoveryController::Factory(number, tail))));
    // Rows hold arrival indexes. The numbers arrived as 3, 1, 0, 3, 11, 10, so the rows are index
    // 1 (number 1), 0 and 3 (both number 3, in arrival order) and 5 (number 10); 0 and 11 lie
    // outside 1 to 10.
    EXPECT_EQ(table.ListRows(), (QList<int>{1, 0, 3, 5}));
    EXPECT_EQ(table.AnswerOfRow(2), 3);
    // Four rows are listed, so row 4 has no answer and gives -1.
    EXPECT_EQ(table.AnswerOfRow(4), -1);
}

TEST(DiscoveryAnswerTableTest, TenTicksThenNone) {
    DiscoveryAnswerTable table;
    table.Clear();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(table.Tick());
    // The tick that finds nothing left returns false and leaves the count at 0, not at -1.
    EXPECT_FALSE(table.Tick());
    EXPECT_EQ(table.TicksLeft(), 0);
}

TEST(PcAddressTest, TheFirstIpv4AddressThatIsNotLoopback) {
    const QHostAddress debianName("127.0.1.1");
    const QHostAddress lan("192.168.10.4");
    const QHostAddress other("10.20.30.40");
    const QHostAddress v6("fe80::1");
    EXPECT_EQ(PcAddress::Choose({v6, debianName, lan, other}, {other}), "192.168.10.4");
    // With only a loopback address in the first list, the second one is searched in its own order.
    EXPECT_EQ(PcAddress::Choose({debianName}, {v6, other, lan}), "10.20.30.40");
    EXPECT_EQ(PcAddress::Choose({}, {QHostAddress::LocalHost}), "");
}

TEST(NetworkValidationTest, APortTextIsDigitsFromOneTo65535) {
    // Leading zeros are accepted and do not change the value: "00080" is 80.
    const std::pair<const char*, int> accepted[] = {
        {"1", 1}, {"1025", 1025}, {"65535", 65535}, {"00080", 80}};
    for (const auto& [text, value] : accepted) {
        int port = -1;
        EXPECT_TRUE(NetworkValidation::IsPortText(text, port)) << text;
        EXPECT_EQ(port, value);
    }
    // 65536 is the first value past 16 bits. A leading space or plus sign is refused too, though
    // common number parsers would let them through.
    for (const char* text :
         {"", "0", "65536", "70000", "99999", "12a", " 80", "-1", "+80", "123456"}) {
        int port = -1;
        EXPECT_FALSE(NetworkValidation::IsPortText(text, port)) << text;
        // A refused text leaves the caller's port as it was.
        EXPECT_EQ(port, -1);
    }
}

} // namespace
} // namespace tess::test
