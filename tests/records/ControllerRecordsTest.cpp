// The eight controller records: built from a CENTRALES row of a real site, compared with their
// layouts, then stored into another site's row of the same controller and compared column by
// column.
#include "common/records/TControllerCentralisationRecord.h"
#include "common/records/TControllerClockRecord.h"
#include "common/records/TControllerConfigRecord.h"
#include "common/records/TControllerDynDnsRecord.h"
#include "common/records/TControllerNetworkRecord.h"
#include "common/records/TControllerOutputsRecord.h"
#include "common/records/TControllerSecurityRecord.h"
#include "common/records/TControllerSettingsRecord.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "tests/records/RecordSites.h"
#include "tests/support/QStringPrinter.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tess::test {
namespace {

// Checks both directions of the controller records: Frame turns a CENTRALES row into bytes, and
// Store writes such bytes back into a row. The fixture empties two shared site databases before
// each test; Source supplies the rows that are framed and Target receives what is stored. The
// tests first pin byte positions, lengths and heads, then carry the frames from one site to the
// other, and finally cover defaults, zero dates and refused input. The clock record is given a
// fixed time, so its bytes and the year it writes do not depend on the day of the run.
constexpr int kController = 2;
// Exactly 32 characters, so the text fills body bytes 82 to 113 of the security record and its NUL
// falls on byte 114, the last of that 115-byte body.
const QString kKey = QStringLiteral("Key-text-of-32-characters-ABCDEF");

// The workstation's clock of the examples: 09:05:07 on the 2nd of January 2027.
QDateTime ExampleNow() {
    // The year matters as much as the time: change dates travel without one, and the expected
    // stored dates take 2027 from here.
    return QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7));
}

// The order is that of the table codes, 1 to 8. The layout test picks a record by its code minus
// one, so a record added or moved here must keep its place in step with its Step().
std::vector<std::unique_ptr<TControllerRecord>> AllRecords() {
    std::vector<std::unique_ptr<TControllerRecord>> records;
    records.push_back(std::make_unique<TControllerConfigRecord>());
    records.push_back(std::make_unique<TControllerOutputsRecord>());
    records.push_back(std::make_unique<TControllerNetworkRecord>());
    records.push_back(std::make_unique<TControllerSecurityRecord>());
    records.push_back(std::make_unique<TControllerSettingsRecord>());
    records.push_back(std::make_unique<TControllerClockRecord>(ExampleNow));
    records.push_back(std::make_unique<TControllerCentralisationRecord>());
    records.push_back(std::make_unique<TControllerDynDnsRecord>());
    return records;
}

// Every column the records store, for the row comparison.
const char* const kStoredColumns =
    "CONFIG_REF, CONFIG_VERSION, CONFIG_FONCT, CONFIG_ARCHIT, CONFIG_CONFIG, CONFIG_ADR_IP, "
    "CONFIG_PORT, CONFIG_COD_DIST, SORT_1, SORT_2, SORT_3, SORT_4, RES_DHCP, RES_ADR_IP, "
    "RES_RES_MASQ, RES_PASSEREL, RES_DNS_DHCP, RES_DNS, RES_PORT, SEC_SIGNAL, SEC_FIRE_1, "
    "SEC_FIRE_2, SEC_FIRE_3, SEC_FIRE_4, SEC_FIRE_5, SEC_AUTOR, SEC_ENCRYPT, REGL_LIBELLE, "
    "REGL_EDF, HORL_MIS_HEUR, HORL_SERV_SNTP, HORL_PORT_SNTP, HORL_FAIS_UTC, HORL_ETE_HIV, "
    "CENT_MOD_CON, CENT_ADR_IP, CENT_PORT_IP, CENT_COD_SITE, CENT_ENCRYPT, DDNS_SERV, "
    "DDNS_NOM_HOTE, DDNS_NOM_UTIL, DDNS_MDP, DDNS_INTERV";

class ControllerRecordsTest : public ::testing::Test {
protected:
    // The two databases belong to one shared instance and outlive a test, so rows left by the
    // previous test have to go first. A failed ASSERT here keeps GoogleTest from running the test
    // body.
    void SetUp() override {
        RecordSites& sites = RecordSites::Instance();
        ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
        ASSERT_TRUE(sites.Clear());
    }

    // Tests call Frame and Build on this site and Store on the other, so a value found in the
    // target came through the record's bytes or from the row's own defaults.
    static QSqlDatabase& Source() { return RecordSites::Instance().Source(); }
    static QSqlDatabase& Target() { return RecordSites::Instance().Target(); }

    // Inserts the number alone, leaving the remaining columns to the schema's defaults. A failed
    // ASSERT returns from this helper only; the calling test is marked failed but goes on.
    static void AddController(QSqlDatabase& db, int number) {
        ASSERT_TRUE(
            RecordSites::Exec(db, "INSERT INTO CENTRALES (CONFIG_NUM) VALUES (?)", {number}));
    }

    // A controller whose every record carries something of its own.
    static void AddExampleController() {
        // Several columns, among them RES_RES_MASQ, RES_DNS_DHCP, RES_PORT, SEC_AUTOR,
        // HORL_PORT_SNTP and CENT_PORT_IP, are deliberately not in the update below: the layout
        // cases expect their default bytes.
        AddController(Source(), kController);
        ASSERT_TRUE(RecordSites::Exec(
            Source(),
            "UPDATE CENTRALES SET CONFIG_REF = ?, CONFIG_VERSION = ?, CONFIG_FONCT = ?,"
            " CONFIG_ARCHIT = ?, CONFIG_CONFIG = ?, CONFIG_ADR_IP = ?, CONFIG_PORT = ?,"
            " CONFIG_COD_DIST = ?, SORT_1 = ?, SORT_2 = ?, SORT_3 = ?, SORT_4 = ?,"
            " RES_DHCP = ?, RES_ADR_IP = ?, RES_PASSEREL = ?, RES_DNS = ?,"
            " SEC_SIGNAL = ?, SEC_FIRE_1 = ?, SEC_FIRE_5 = ?, SEC_ENCRYPT = ?,"
            " REGL_LIBELLE = ?, REGL_EDF = ?, HORL_MIS_HEUR = ?, HORL_SERV_SNTP = ?,"
            " HORL_FAIS_UTC = ?, HORL_ETE_HIV = ?, HORL_H_ETE = ?, HORL_H_HIV = ?,"
            " CENT_MOD_CON = ?, CENT_ADR_IP = ?, CENT_COD_SITE = ?, CENT_ENCRYPT = ?,"
            " DDNS_SERV = ?, DDNS_NOM_HOTE = ?, DDNS_NOM_UTIL = ?, DDNS_MDP = ?, DDNS_INTERV = ?"
            " WHERE CONFIG_NUM = ?",
            {"6170",
             "101.002",
             "M",
             "R",
             "E",
             "192.168.1.10",
             "1026",
             "123456",
             1,
             2,
             3,
             255,
             "O",
             "10.0.0.2",
             "10.0.0.1",
             "10.0.0.53",
             "O",
             "10.0.0.9",
             "10.0.0.250",
             kKey,
             "Hall nord",
             "0030",
             "S",
             "pool.ntp.example",
             "-3",
             "M",
             QDate(2026, 3, 31),
             QDate(2026, 10, 25),
             "M",
             "central.example",
             "SITE0001",
             "cent key",
             "members.dyn.example",
             "gate",
             "owner",
             "secret",
             200,
             kController}));
    }
};

// One expectation on a record's bytes. The length of hex decides how many bytes are compared, so a
// text written with its closing 00 also proves where the text ends.
struct LayoutCase {
    int step; // table code
    // Counted from the start of the body; the comparison adds the 6 bytes of the frame's head.
    // CONFIG_PORT at 36 is therefore read at byte 42 of the frame.
    int offset;
    const char* hex; // bytes at that offset
};

// Positions are checked one field at a time, then the heads and total lengths for all the records,
// so a field that shifts shows up under its record and offset.
TEST_F(ControllerRecordsTest, BodiesFollowTheirLayouts) {
    AddExampleController();
    // Numbers travel in two ways: ports and codes as digits in text, such as 1026 as 31 30 32 36
    // 00, but outputs, the interval and the zone's hours as raw bytes, such as 200 as C8. The zone
    // -3 is the character 2D followed by the byte 03.
    const LayoutCase cases[] = {
        {1, 0, "3631373000"},                    // CONFIG_REF "6170"
        {1, 9, "3130312E30303200"},              // CONFIG_VERSION in 8 bytes
        {1, 17, "4D5245"},                       // the three letters
        {1, 20, "3139322E3136382E312E313000"},   // CONFIG_ADR_IP
        {1, 36, "3130323600"},                   // CONFIG_PORT
        {1, 42, "02"},                           // the controller's number
        {1, 43, "31323334353600"},               // remote-access code
        {2, 0, "010203FF"},                      // SORT_1 to SORT_4
        {3, 0, "4F"},                            // RES_DHCP
        {3, 17, "3235352E3235352E3235352E3000"}, // the mask's default
        {3, 49, "4E"},                           // RES_DNS_DHCP default
        {3, 66, "3130323500"},                   // RES_PORT default
        {4, 0, "4F"},                            // SEC_SIGNAL
        {4, 65, "31302E302E302E32353000"},       // SEC_FIRE_5
        {4, 81, "4E"},                           // SEC_AUTOR default
        {4, 114, "00"},                          // the NUL after a 32-character key
        {5, 0, "48616C6C206E6F726400"},          // REGL_LIBELLE
        {5, 17, "3030333000"},                   // REGL_EDF as four digits
        {6, 0, "53"},                            // HORL_MIS_HEUR
        {6, 34, "31323300"},                     // SNTP port default
        {6, 40, "2D03"},                         // "-3"
        {6, 42, "4D"},                           // HORL_ETE_HIV
        {6, 43, "3331303300"},                   // 31st of March
        {6, 48, "3235313000"},                   // 25th of October
        {6, 53, "303230313230323700"},           // 02 01 2027
        {6, 62, "30393035303700"},               // 09 05 07
        {7, 0, "4D"},                            // CENT_MOD_CON
        {7, 34, "313030323500"},                 // CENT_PORT_IP default
        {7, 40, "534954453030303100"},           // CENT_COD_SITE
        {8, 99, "73656372657400"},               // DDNS_MDP
        {8, 132, "C8"},                          // interval 200
    };
    const auto records = AllRecords();
    for (const LayoutCase& c : cases) {
        // Codes start at 1 and the vector at 0: code 8, the DynDns record, is element 7.
        const TControllerRecord& record = *records[static_cast<std::size_t>(c.step - 1)];
        const QByteArray frame = record.Frame(Source(), kController);
        const QByteArray expected = QByteArray::fromHex(c.hex);
        EXPECT_EQ(frame.mid(6 + c.offset, expected.size()).toHex(), expected.toHex())
            << "record " << c.step << " offset " << c.offset;
    }
    // Heads: operation 4, the code, index 0 and the body length; 56 to 139 bytes in all.
    const int sizes[] = {56, 10, 78, 121, 28, 75, 88, 139};
    for (const auto& record : records) {
        const QByteArray frame = record->Frame(Source(), kController);
        // These sizes include the head, so the body is 6 bytes less: 56 gives 50 for the
        // configuration and 139 gives 133 for DynDns.
        EXPECT_EQ(frame.size(), sizes[record->Step() - 1]);
        // The length goes high byte first. For the DynDns record the whole head is 04 08 00 00 00
        // 85, 0x85 being 133.
        const QByteArray head = QByteArray::fromHex("04") + char(record->Step()) +
                                QByteArray(2, '\0') + char(record->BodyLength() >> 8) +
                                char(record->BodyLength() & 0xFF);
        EXPECT_EQ(frame.left(6).toHex(), head.toHex());
        // The message indexes run from 20 to 27 in the order of the codes; the outputs record,
        // code 2, has 21, which the failed store further down also reports.
        EXPECT_EQ(record->InfoIndex(), 19 + record->Step());
    }
}

// A frame built from the source serves as the controller's answer, which works because Store takes
// the same head and body that Frame produces.
TEST_F(ControllerRecordsTest, ReadBackStoresEveryRecordIntoTheControllersRow) {
    AddExampleController();
    AddController(Target(), kController);
    for (const auto& record : AllRecords()) {
        const QByteArray answer = record->Frame(Source(), kController);
        ASSERT_NO_THROW(record->Store(Target(), kController, answer)) << record->Step();
    }
    const QString sql = QStringLiteral("SELECT %1 FROM CENTRALES WHERE CONFIG_NUM = ?")
                            .arg(QLatin1String(kStoredColumns));
    // HORL_H_ETE and HORL_H_HIV are left out of this comparison because they rightly differ: the
    // source holds 2026 dates, their frame carries only 3103 and 2510, and the store completes
    // them with 2027. They are checked separately below.
    EXPECT_EQ(RecordSites::Rows(Target(), sql, {kController}, true),
              RecordSites::Rows(Source(), sql, {kController}, true));
    // The interval stays 200, and the change dates keep day and month in the current year.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT DDNS_INTERV FROM CENTRALES").toInt(), 200);
    // No WHERE is needed, as this test adds a single controller to the target.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT HORL_H_ETE FROM CENTRALES").toDate(),
              QDate(2027, 3, 31));
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT HORL_H_HIV FROM CENTRALES").toDate(),
              QDate(2027, 10, 25));
}

// The row has nothing but its number, so the bytes show what an untouched controller sends.
TEST_F(ControllerRecordsTest, SchemaDefaultsGiveTheDefaultSettingsAndZone) {
    AddController(Source(), 1);
    const QByteArray settings = TControllerSettingsRecord().Frame(Source(), 1).mid(6);
    // The literal is in two pieces because an octal escape takes up to three digits: joined, the
    // last \0 would swallow the 06 of 0600. The explicit 22 is needed to keep the NULs: 17 bytes
    // of label and 5 of time.
    EXPECT_EQ(settings.toHex(), QByteArray("Tessaline\0\0\0\0\0\0\0\0"
                                           "0600\0",
                                           22)
                                    .toHex());
    // With the head cut off, the indexes below are body offsets: the zone at 40 and 41, here + and
    // 1, and the two change dates at 43 and 48.
    const QByteArray clock = TControllerClockRecord(ExampleNow).Frame(Source(), 1).mid(6);
    EXPECT_EQ(clock.mid(40, 2).toHex(), "2b01");
    // NULL change dates travel as a NUL alone.
    EXPECT_EQ(clock.at(43), '\0');
    EXPECT_EQ(clock.at(48), '\0');

    // A text that is not a time is replaced by 0600 when the frame is built, rather than sent or
    // refused.
    ASSERT_TRUE(RecordSites::Exec(Source(), "UPDATE CENTRALES SET REGL_EDF = 'x1'"));
    EXPECT_EQ(TControllerSettingsRecord().Frame(Source(), 1).mid(6 + 17, 5),
              QByteArray("0600\0", 5));
}

TEST_F(ControllerRecordsTest, AZeroChangeDateLeavesTheColumnAndTheZoneReadsBackSigned) {
    AddController(Target(), 1);
    // A date in an old year makes the difference visible: had the store touched the column, 2020
    // could not remain.
    ASSERT_TRUE(
        RecordSites::Exec(Target(), "UPDATE CENTRALES SET HORL_H_ETE = ?", {QDate(2020, 3, 29)}));
    // 69 is the full body length of the clock record. Bytes 43 to 47, the first change date, are
    // never filled in, which is the case under test.
    TRecordBody body(69);
    body.PutByte(0, 'O');
    body.PutByte(40, '-');
    body.PutByte(41, 2);
    // The sign is a character and the hours a plain number, 2 and not the digit '2'; together they
    // are stored as -2.
    body.PutByte(42, 'A');
    // Day then month, four digits and a NUL in 5 bytes. 2710 becomes 27 October of the example
    // clock's year, 2027.
    body.PutText(48, 5, QStringLiteral("2710"));
    TControllerClockRecord(ExampleNow)
        .Store(Target(), 1, TRecordFrame::Build(TTableCode::tcControllerClock, 0, body));
    EXPECT_EQ(
        RecordSites::Rows(Target(), "SELECT HORL_FAIS_UTC, HORL_H_ETE, HORL_H_HIV FROM CENTRALES"),
        QStringList{"-2|2020-03-29|2027-10-27"});
}

TEST_F(ControllerRecordsTest, EmptyLettersMissingRowsAndShortAnswersAreErrorsOfTheStep) {
    AddController(Source(), 1);
    AddController(Target(), 1);
    ASSERT_TRUE(RecordSites::Exec(Source(), "UPDATE CENTRALES SET CONFIG_FONCT = ''"));
    // Caught by hand rather than with EXPECT_THROW so that the message text carried by the error
    // can be compared too.
    try {
        TControllerConfigRecord().Build(Source(), 1);
        ADD_FAILURE() << "built with an empty letter";
    } catch (const TRecordError& e) {
        EXPECT_EQ(e.InfoText(), QStringLiteral("BD erreur configuration centrale"));
    }

    // A controller without a row: records with letters fail, the others carry zeros.
    EXPECT_THROW(TControllerNetworkRecord().Build(Source(), 7), TRecordError);
    // Without a row the body still has its full length, 4 bytes here and 133 for DynDns, so a
    // caller cannot tell a missing controller from the absence of an error.
    EXPECT_EQ(TControllerOutputsRecord().Build(Source(), 7).Bytes(), QByteArray(4, '\0'));
    EXPECT_EQ(TControllerDynDnsRecord().Build(Source(), 7).Bytes(), QByteArray(133, '\0'));

    // Storing: a missing row, a short answer, a garbled letter text are errors, and the row
    // keeps its values.
    const QByteArray outputs = TRecordFrame::Build(TTableCode::tcControllerOutputs, 0,
                                                   TRecordBody(QByteArray("\x05\x04\x03\x02"), 4));
    // The frame itself is valid, so only the missing row 7 can cause the error.
    try {
        TControllerOutputsRecord().Store(Target(), 7, outputs);
        ADD_FAILURE() << "stored into a missing row";
    } catch (const TRecordError& e) {
        EXPECT_EQ(e.InfoIndex(), 21);
    }
    // The whole frame is 10 bytes, 6 of head and 4 of body; 9 leaves the last output out. The text
    // ERROR, with 5 bytes, is shorter than even the head.
    EXPECT_THROW(TControllerOutputsRecord().Store(Target(), 1, outputs.left(9)), TRecordError);
    EXPECT_THROW(TControllerOutputsRecord().Store(Target(), 1, "ERROR"), TRecordError);
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT SORT_1, SORT_4 FROM CENTRALES"),
              QStringList{"0|0"});
    // The same frame, uncut and aimed at an existing row, is accepted, which shows that the
    // refusals above came from the row or the length and not from its content.
    TControllerOutputsRecord().Store(Target(), 1, outputs);
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT SORT_1, SORT_4 FROM CENTRALES"),
              QStringList{"5|2"});
}

} // namespace
} // namespace tess::test
