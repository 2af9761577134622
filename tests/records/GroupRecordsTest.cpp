// The reader, output and lift group records of a real site: the same group's body on each
// controller, default bodies for missing groups, and read-backs that store the group row and
// insert or update member link rows without removing any.
#include "common/records/TLiftGroupRecord.h"
#include "common/records/TOutputGroupRecord.h"
#include "common/records/TReaderGroupRecord.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "tests/records/RecordSites.h"
#include "tests/support/QStringPrinter.h"

#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tess::test {
namespace {

using GroupFactory = std::function<std::unique_ptr<TGroupRecord>(QSqlDatabase, int, QSqlDatabase)>;

// Hides the concrete record type behind TGroupRecord, so that one test body serves the three
// tables. Record must be constructible from a connection, a controller number and a member
// connection, in that order.
template <typename Record> GroupFactory Factory() {
    return [](QSqlDatabase db, int controller, QSqlDatabase memberDb) {
        return std::make_unique<Record>(db, controller, memberDb);
    };
}

// One statement with its positional values. The values must follow the order of the question
// marks, and a null QVariant stores NULL.
struct Statement {
    const char* sql;
    QVariantList values;
};

// All that differs between the three group tables, so the parameterised tests hold no table names.
// The text members are plain pointers that own nothing: what they point to, such as the constant
// byte arrays below, must outlive the test run.
struct GroupCase {
    const char* name;
    GroupFactory factory;
    std::vector<Statement> setup; // the source site's groups and members
    const char* groupRows;        // compared between the sites after a read-back
    const char* memberRows;       // members of controller 2, compared likewise
    int group;                    // a group of the setup
    const char* memberBytesOn2;   // its member bytes 22 to 85 on controller 2 (hex)
    const char* sectorBytes;      // its bytes 18 to 21
    const char* memberBytesOn1;   // its member bytes on controller 1 (hex)
};

// Gives the 64 member bytes of a body as 128 hex digits, zero wherever no member is named. The
// index is the place within the controller, from 0 to 63, not the reader or module number; {1, 1}
// makes the second byte 01.
QByteArray MemberBytes(std::initializer_list<std::pair<int, int>> members) {
    QByteArray bytes(64, '\0');
    for (const auto& [index, value] : members)
        bytes[index] = static_cast<char>(value);
    return bytes.toHex();
}

// Controller 2 holds readers 64 to 127, so reader 65 is index 1, 70 is index 6 and 127 is index
// 63. A reader with a schedule travels as 100 plus its number, here 4 giving 104; a NULL or zero
// schedule travels as 1.
const QByteArray kReaderMembers = MemberBytes({{1, 1}, {6, 104}, {63, 1}});
// An output group carries the VXM_OUT value itself, without an offset: module 66 gives 5 at index
// 2, and 127 gives 255 at index 63.
const QByteArray kOutputMembers = MemberBytes({{2, 5}, {63, 255}});
// Readers 67 and 100 are indexes 3 and 36 of controller 2, and the bytes are their GRS_ID values,
// 7 and 2.
const QByteArray kLiftMembers = MemberBytes({{3, 7}, {36, 2}});
// Reader 10 of group 3 belongs to controller 1, where its index is its number; schedule 2 becomes
// 102.
const QByteArray kReaderMembersOn1 = MemberBytes({{10, 102}});
const QByteArray kOutputMembersOn1 = MemberBytes({{3, 1}});
// Lift group 5 has readers on controller 2 only, so its body for controller 1 has no member at
// all.
const QByteArray kNoMembers = MemberBytes({});

// Each test of this fixture runs once for each GroupCase. The setup rows go into the source site
// only, and the target starts empty, so whatever a test finds there was written by a read-back.
class GroupRecordsTest : public ::testing::TestWithParam<GroupCase> {
protected:
    void SetUp() override {
        RecordSites& sites = RecordSites::Instance();
        ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
        ASSERT_TRUE(sites.Clear());
        // The statements run in the listed order, and the first that fails stops the setup.
        for (const Statement& statement : GetParam().setup)
            ASSERT_TRUE(RecordSites::Exec(Source(), statement.sql, statement.values));
    }

    static QSqlDatabase& Source() { return RecordSites::Instance().Source(); }
    static QSqlDatabase& Target() { return RecordSites::Instance().Target(); }
    // The third argument is an invalid connection, with which members are read from and written to
    // db like the groups. AFailedMemberStatementIsReportedAndTheGroupRowStillStored passes a
    // connection of its own instead.
    std::unique_ptr<TGroupRecord> Make(QSqlDatabase db, int controller) const {
        return GetParam().factory(db, controller, QSqlDatabase());
    }
};

// Group rows are shared by the controllers, but member rows are filtered by number range: the same
// group built for controllers 2 and 1 differs in bytes 22 to 85.
TEST_P(GroupRecordsTest, TheSameGroupHasItsOwnMembersOnEachController) {
    const GroupCase& c = GetParam();
    auto onTwo = Make(Source(), 2);
    auto onOne = Make(Source(), 1);
    const QByteArray frame = onTwo->Frame(c.group);
    // Six header bytes and a body of 86 (0x0056). Groups count from 1 and records from 0, so
    // reader group 3 travels with index 2.
    ASSERT_EQ(frame.size(), 92);
    EXPECT_EQ(frame.left(6).toHex(), (QByteArray::fromHex("04") + char(onTwo->Code()) + '\0' +
                                      char(c.group - 1) + QByteArray::fromHex("0056"))
                                         .toHex());
    // The sector mask is big-endian: 6 becomes 00000006. Output groups have no such column and
    // send zeros.
    EXPECT_EQ(frame.mid(6 + 18, 4).toHex(), QByteArray(c.sectorBytes));
    EXPECT_EQ(frame.mid(6 + 22).toHex(), QByteArray(c.memberBytesOn2));
    EXPECT_EQ(onOne->Build(c.group).Bytes().mid(22).toHex(), QByteArray(c.memberBytesOn1));
}

// A missing group differs from a missing family here: its body is zero throughout, with no letter
// left in it.
TEST_P(GroupRecordsTest, EveryGroupNumberGoesOutAndMissingOnesCarryTheDefaultBody) {
    auto record = Make(Source(), 2);
    int withRow = 0;
    for (int n = 1; n <= record->Count(); ++n) {
        const QByteArray body = record->Build(n).Bytes();
        ASSERT_EQ(body.size(), 86);
        if (body.at(0) != '\0')
            ++withRow;
        else
            EXPECT_EQ(body, QByteArray(86, '\0')) << n;
    }
    // Each setup inserts three groups, number 1 and a high number among them, so an index that is
    // off by one would show.
    EXPECT_EQ(withRow, 3);
}

// Sends every frame of the source into an empty target and compares the rows of both sites. Groups
// without a row must pass through as well, without creating one and without a note in the report.
TEST_P(GroupRecordsTest, ReadBackRebuildsGroupsAndMembersOfTheController) {
    const GroupCase& c = GetParam();
    auto source = Make(Source(), 2);
    auto target = Make(Target(), 2);
    int stored = 0;
    for (int n = 1; n <= source->Count(); ++n) {
        // The number given to Store and the index inside the frame must describe the same group,
        // so both come from n.
        stored += target->Store(n, source->Frame(n)) ? 1 : 0;
        EXPECT_TRUE(target->Report().IsEmpty()) << n;
    }
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(RecordSites::Rows(Target(), c.groupRows), RecordSites::Rows(Source(), c.groupRows));
    EXPECT_EQ(RecordSites::Rows(Target(), c.memberRows), RecordSites::Rows(Source(), c.memberRows));
    // A second read changes nothing and adds no duplicate member.
    auto again = Make(Target(), 2);
    // A fresh record object is used, so nothing remembered from the first pass can keep duplicates
    // out; the rows already in the target have to be found there.
    for (int n = 1; n <= source->Count(); ++n)
        again->Store(n, source->Frame(n));
    EXPECT_EQ(RecordSites::Rows(Target(), c.memberRows), RecordSites::Rows(Source(), c.memberRows));
}

// Member queries are limited to 64 to 127, the range of controller 2. Each setup also has a member
// below 64, which the read-back for controller 2 does not carry; without the limit the sites would
// differ. For readers, COALESCE is needed because NULL and zero schedules both travel as 1 and
// cannot be told apart afterwards.
INSTANTIATE_TEST_SUITE_P(
    Groups, GroupRecordsTest,
    ::testing::Values(
        GroupCase{"ReaderGroups",
                  Factory<TReaderGroupRecord>(),
                  {{"INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE, GRL_VALIDE, GRL_SOCIETE)"
                    " VALUES (?, ?, ?, ?)",
                    {3, "Parking", "O", 6}},
                   {"INSERT INTO T_GRP_LECTEURS_GRL VALUES (?, ?, ?, ?)", {1, "Hall", "E", -1}},
                   {"INSERT INTO T_GRP_LECTEURS_GRL VALUES (?, ?, ?, ?)", {255, "Dernier", "N", 1}},
                   {"INSERT INTO TJ_GRL_LEC VALUES (?, ?, ?)", {3, 65, QVariant()}},
                   {"INSERT INTO TJ_GRL_LEC VALUES (?, ?, ?)", {3, 70, 4}},
                   {"INSERT INTO TJ_GRL_LEC VALUES (?, ?, ?)", {3, 127, 0}},
                   {"INSERT INTO TJ_GRL_LEC VALUES (?, ?, ?)", {3, 10, 2}},
                   {"INSERT INTO TJ_GRL_LEC VALUES (?, ?, ?)", {1, 64, 128}}},
                  "SELECT GRL_ID, GRL_LIBELLE, GRL_VALIDE, GRL_SOCIETE FROM T_GRP_LECTEURS_GRL"
                  " ORDER BY GRL_ID",
                  "SELECT GRL_ID, NUM_LECT, COALESCE(HRU_ID, 0) FROM TJ_GRL_LEC"
                  " WHERE NUM_LECT BETWEEN 64 AND 127 ORDER BY GRL_ID, NUM_LECT",
                  3,
                  kReaderMembers.constData(),
                  "00000006",
                  kReaderMembersOn1.constData()},
        GroupCase{"OutputGroups",
                  Factory<TOutputGroupRecord>(),
                  {{"INSERT INTO T_GRP_SORTIES_GRS VALUES (?, ?, ?)", {2, "Etages", "O"}},
                   {"INSERT INTO T_GRP_SORTIES_GRS VALUES (?, ?, ?)", {1, "Portes", "O"}},
                   {"INSERT INTO T_GRP_SORTIES_GRS VALUES (?, ?, ?)", {100, "Dernier", "E"}},
                   {"INSERT INTO TJ_GRS_VXM VALUES (?, ?, ?)", {2, 66, 5}},
                   {"INSERT INTO TJ_GRS_VXM VALUES (?, ?, ?)", {2, 127, 255}},
                   {"INSERT INTO TJ_GRS_VXM VALUES (?, ?, ?)", {2, 3, 1}},
                   {"INSERT INTO TJ_GRS_VXM VALUES (?, ?, ?)", {1, 64, 9}}},
                  "SELECT GRS_ID, GRS_LIBELLE, GRS_VALIDE FROM T_GRP_SORTIES_GRS ORDER BY GRS_ID",
                  "SELECT GRS_ID, VXM_ID, VXM_OUT FROM TJ_GRS_VXM"
                  " WHERE VXM_ID BETWEEN 64 AND 127 ORDER BY GRS_ID, VXM_ID",
                  2,
                  kOutputMembers.constData(),
                  "00000000",
                  kOutputMembersOn1.constData()},
        GroupCase{
            "LiftGroups",
            Factory<TLiftGroupRecord>(),
            {{"INSERT INTO T_GRP_ASCENSEURS_GRA VALUES (?, ?, ?, ?)", {5, "Ascenseur A", "O", 3}},
             {"INSERT INTO T_GRP_ASCENSEURS_GRA VALUES (?, ?, ?, ?)", {1, "Ascenseur B", "O", 1}},
             {"INSERT INTO T_GRP_ASCENSEURS_GRA VALUES (?, ?, ?, ?)", {99, "Monte-charge", "N", 2}},
             {"INSERT INTO TJ_GRA_LEC VALUES (?, ?, ?)", {5, 67, 7}},
             {"INSERT INTO TJ_GRA_LEC VALUES (?, ?, ?)", {5, 100, 2}},
             {"INSERT INTO TJ_GRA_LEC VALUES (?, ?, ?)", {1, 3, 7}}},
            "SELECT GRA_ID, GRA_LIBELLE, GRA_VALIDE, GRA_SOCIETE FROM T_GRP_ASCENSEURS_GRA"
            " ORDER BY GRA_ID",
            "SELECT GRA_ID, LEC_ID, GRS_ID FROM TJ_GRA_LEC"
            " WHERE LEC_ID BETWEEN 64 AND 127"
            " ORDER BY GRA_ID, LEC_ID",
            5,
            kLiftMembers.constData(),
            "00000003",
            kNoMembers.constData()}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses BodyFromRows directly, so no database is needed and rows can be given that would be awkward
// to store, such as the same reader twice.
TEST(GroupRecordBody, ALaterMemberRowReplacesAnEarlierOneAndOtherControllersStayOut) {
    TReaderGroupRecord record(QSqlDatabase(), 2);
    const TRecordRow group{{"GRL_ID", 1},
                           {"GRL_LIBELLE", "Hall"},
                           {"GRL_VALIDE", "O"},
                           {"GRL_SOCIETE", qlonglong(-1)}};
    // Reader 66 first gives 103 at index 2, then 1 from its second row, and the later value stays.
    // Readers 2 and 128 lie on either side of the range of controller 2 and leave no byte.
    const TRecordRows members{{{"NUM_LECT", 66}, {"HRU_ID", 3}},
                              {{"NUM_LECT", 66}, {"HRU_ID", 0}},
                              {{"NUM_LECT", 2}, {"HRU_ID", 0}},
                              {{"NUM_LECT", 128}, {"HRU_ID", 0}},
                              {{"NUM_LECT", 67}, {"HRU_ID", 200}}};
    const QByteArray body = record.BodyFromRows(group, members).Bytes();
    // The letter, "Hall" and 13 zeros make 18 bytes, the letter and the 17 of the label; the mask
    // of -1 follows as four FF bytes.
    EXPECT_EQ(
        body.left(22).toHex(),
        (QByteArray("OHall") + QByteArray(13, '\0') + QByteArray::fromHex("FFFFFFFF")).toHex());
    // Schedule 200 does not fit its byte and travels as its low 8 bits (300 & 0xFF).
    EXPECT_EQ(body.mid(22).toHex(), MemberBytes({{2, 1}, {3, 300 & 0xFF}}));
}

// Works on the target site alone with frames made by hand, which allows bytes that no source row
// would produce.
class GroupReadBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordSites& sites = RecordSites::Instance();
        ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
        ASSERT_TRUE(sites.Clear());
    }
    static QSqlDatabase& Target() { return RecordSites::Instance().Target(); }

    // Builds an answer for group n, counted from 1, and puts it at record index n - 1. The sector
    // mask is fixed at 9. Member indexes are relative to the controller and must stay within 0 to
    // 63, since byte 22 + 63 is the last of the 86.
    static QByteArray Frame(TTableCode code, int n, char validity, const QByteArray& label,
                            std::initializer_list<std::pair<int, int>> members) {
        TRecordBody body(86);
        body.PutByte(0, validity);
        body.PutText(1, 17, QString::fromLatin1(label));
        body.PutSectorMask(18, 9);
        for (const auto& [index, value] : members)
            body.PutByte(22 + index, value);
        return TRecordFrame::Build(code, n - 1, body);
    }
};

// The three link rows present beforehand cover an update (70), an update to no schedule (71) and a
// reader missing from the answer (72).
TEST_F(GroupReadBackTest, ReaderGroupMembersAreInsertedOrUpdatedAndNeverRemoved) {
    ASSERT_TRUE(
        RecordSites::Exec(Target(), "INSERT INTO T_GRP_LECTEURS_GRL VALUES (4, 'Ancien', 'O', 1)"));
    ASSERT_TRUE(RecordSites::Exec(Target(), "INSERT INTO TJ_GRL_LEC VALUES (4, 70, 9)"));
    ASSERT_TRUE(RecordSites::Exec(Target(), "INSERT INTO TJ_GRL_LEC VALUES (4, 71, 0)"));
    ASSERT_TRUE(RecordSites::Exec(Target(), "INSERT INTO TJ_GRL_LEC VALUES (4, 72, 3)"));
    TReaderGroupRecord record(Target(), 2);
    // Index 6 under schedule 4, index 7 without schedule, index 9 new, index 8 absent.
    ASSERT_TRUE(record.Store(
        4, Frame(TTableCode::tcReaderGroups, 4, 'E', "", {{6, 104}, {7, 1}, {9, 150}, {10, 50}})));
    // For controller 2, index 6 is reader 70 and byte 104 gives schedule 4. Index 7 is reader 71
    // and byte 1 gives 0. Index 9 is reader 73 and byte 150 gives 50. Index 8 is zero in the
    // answer, yet reader 72 keeps its row with schedule 3.
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT GRL_ID, NUM_LECT, HRU_ID FROM TJ_GRL_LEC"
                                          " ORDER BY NUM_LECT"),
              (QStringList{"4|70|4", "4|71|0", "4|72|3", "4|73|50"}));
    // An empty label becomes "Groupe" and the number; the mask is read back whole.
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT GRL_ID, GRL_LIBELLE, GRL_VALIDE, GRL_SOCIETE"
                                          " FROM T_GRP_LECTEURS_GRL"),
              QStringList{"4|Groupe 4|E|9"});
    // A byte no schedule gives (50 at index 10) is left aside and reported.
    ASSERT_EQ(record.Report().Notes().size(), 1);
    EXPECT_EQ(record.Report().Notes().first().infoIndex, 42);

    // A group whose validity byte is 0 is not stored.
    EXPECT_FALSE(record.Store(9, Frame(TTableCode::tcReaderGroups, 9, '\0', "X", {{1, 1}})));
    // Group 4 is still the only row: neither the group nor the member of the refused answer for 9
    // was written.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM T_GRP_LECTEURS_GRL").toInt(), 1);
}

// Covers the two tables whose link values travel unchanged, on different controllers: index 2 on
// controller 2 is module 66, while index 3 on controller 1 is reader 3.
TEST_F(GroupReadBackTest, OutputGroupsIgnoreTheSectorBytesAndLiftGroupsUpdateByTheirKey) {
    TOutputGroupRecord outputs(Target(), 2);
    ASSERT_TRUE(outputs.Store(6, Frame(TTableCode::tcOutputGroups, 6, 'O', "Etages", {{2, 5}})));
    // The frame carries mask 9, but the row has only number, label and letter, so the mask leaves
    // no trace.
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT * FROM T_GRP_SORTIES_GRS"),
              QStringList{"6|Etages|O"});
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT * FROM TJ_GRS_VXM"), QStringList{"6|66|5"});

    // This link row has the same group and reader as a member of the answer but another value, 4.
    // The read-back must change it to 7 and add only reader 4.
    ASSERT_TRUE(RecordSites::Exec(Target(), "INSERT INTO TJ_GRA_LEC VALUES (2, 3, 4)"));
    TLiftGroupRecord lifts(Target(), 1);
    ASSERT_TRUE(
        lifts.Store(2, Frame(TTableCode::tcLiftGroups, 2, 'O', "Cabine", {{3, 7}, {4, 7}})));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT * FROM TJ_GRA_LEC ORDER BY LEC_ID"),
              (QStringList{"2|3|7", "2|4|7"}));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT * FROM T_GRP_ASCENSEURS_GRA"),
              QStringList{"2|Cabine|O|9"});
}

// Group rows and member rows can use separate connections. Here the member connection is never
// opened, so each of the two members fails and adds its own note, while Store still returns true.
TEST_F(GroupReadBackTest, AFailedMemberStatementIsReportedAndTheGroupRowStillStored) {
    // The unique name keeps this connection from replacing one that another test registered. The
    // inner block ends the life of both the record and the handle before removeDatabase, because
    // Qt requires that no handle of a connection is in use when it is removed.
    const QString name = "closed-" + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase closed = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        TReaderGroupRecord record(Target(), 1, closed);
        ASSERT_TRUE(
            record.Store(1, Frame(TTableCode::tcReaderGroups, 1, 'O', "Hall", {{0, 1}, {1, 1}})));
        ASSERT_EQ(record.Report().Notes().size(), 2);
        EXPECT_EQ(record.Report().Notes().first().infoIndex, 42);
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT GRL_ID, GRL_LIBELLE FROM T_GRP_LECTEURS_GRL"),
              QStringList{"1|Hall"});
    // The members must not fall back to the target connection when their own one fails.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM TJ_GRL_LEC").toInt(), 0);
}

// Three inputs that must raise TRecordError instead of giving a body or returning false: a row
// with an empty letter, an answer that is too short and a number out of range.
TEST_F(GroupReadBackTest, AnEmptyValidityLetterOrAShortAnswerIsAnErrorOfTheTable) {
    ASSERT_TRUE(
        RecordSites::Exec(Target(), "INSERT INTO T_GRP_ASCENSEURS_GRA VALUES (1, 'A', '', 1)"));
    TLiftGroupRecord lifts(Target(), 1);
    try {
        lifts.Build(1);
        // Reached only if Build returns normally; without it the test would pass when nothing is
        // thrown.
        ADD_FAILURE() << "built with an empty validity letter";
    } catch (const TRecordError& e) {
        EXPECT_EQ(e.InfoText(), QStringLiteral("BD erreur Groupes ascenseurs"));
    }
    // The answer has 44 bytes, where a whole group frame has 92.
    EXPECT_THROW(lifts.Store(1, QByteArray::fromHex("05140000") + QByteArray(40, 'O')),
                 TRecordError);
    EXPECT_THROW(lifts.Store(101, Frame(TTableCode::tcLiftGroups, 1, 'O', "A", {})), TRecordError);
}

} // namespace
} // namespace tess::test
