// The user record of a real site: one record per user with its packed digits, dates and
// identifiers; a read from index 0 that writes each user at once with its details row, brings
// the identifier table in line, ends at the first empty slot and cannot be kept looping.
#include "common/records/RecordPacking.h"
#include "common/records/TRecordError.h"
#include "common/records/TUserRecord.h"
#include "tests/records/ParameterTableSites.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/UserRowsQuery.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSqlError>
#include <QUuid>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

const char* const kInsertUser =
    "INSERT INTO T_UTILISATEURS_UTI (NUMERO, AJOUT_UTIL, UTI_LIBELLE, CODE, FAM_ID, CONTRAINTE,"
    " MODIFICAT, BDG_NUMERO1, BDG_TYPE1, BDG_STATUT1, BDG_NUMERO2, BDG_TYPE2, BDG_STATUT2,"
    " BDG_DETAIL, UTI_CPT_ACCES, BADG_CODE, DATE_VALIDE, DATE_EXPIRE, UTI_REST_HORAIRE,"
    " UTI_REST_HORAIRE_CRISE, UTI_STATUT, UTI_STATUT_CRISE, ACCOMPAGNE, ANTIPASB, UTI_LECTEURS,"
    " GRL_PRINCIPAL, GRL_ADDITIONNEL, UTI_LECTEURS_CRISE, GRL_PRINCIPAL_CRISE,"
    " GRL_ADDITIONNEL_CRISE, UTI_ASCENSEURS, GRA_ID, UTI_ASCENSEURS_CRISE, GRA_ID_CRISE,"
    " UTI_SOCIETE) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
    " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Every column the read-back stores except DATE_VALIDE, NULL reader groups as 0 (a byte).
const char* const kUserRows = kUserRowsQuery;

const char* const kBadgeRows = "SELECT BDG_NUMERO, BDG_TYPE, BDG_STATUT, BDG_SOCIETES, UTI_ID"
                               " FROM T_BADGES_BDG ORDER BY BDG_NUMERO";

// A controller holding user bodies by index; an index without user answers an empty slot.
class FakeUsers {
public:
    QMap<int, QByteArray> bodies;
    int requests = 0;
    QByteArray Answer(int index) {
        ++requests;
        return ParameterTableSites::Answer(0x0C, index, bodies.value(index, QByteArray(102, '\0')));
    }
    // The read as the transfer drives it: from index 0 until the record says it ends.
    static int Read(TUserRecord& record, FakeUsers& controller) {
        int counter = 0;
        while (!TUserRecord::ReadEnds(counter))
            counter = record.Store(counter, controller.Answer(counter));
        record.Finish();
        return controller.requests;
    }
};

class UserRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ParameterTableSites::Clear());
        // User 1 with a value of its own in every column.
        ASSERT_TRUE(RecordSites::Exec(Source(), kInsertUser,
                                      {QDate(2031, 3, 3),
                                       "Jean Dupont",
                                       "102030",
                                       7,
                                       "O",
                                       3,
                                       "0123456789",
                                       0,
                                       1,
                                       "4321",
                                       1,
                                       0,
                                       "Detail",
                                       300,
                                       "O",
                                       QDateTime(QDate(2026, 12, 25), QTime(8, 30)),
                                       QDateTime(QDate(2030, 1, 1), QTime(0, 0)),
                                       4,
                                       5,
                                       1,
                                       0,
                                       1000,
                                       "N",
                                       2,
                                       3,
                                       4,
                                       2,
                                       5,
                                       QVariant(),
                                       1,
                                       QVariant(),
                                       2,
                                       7,
                                       -1}));
        // Users 2 and 3 with the schema's defaults; user 3 carries one new identifier.
        ASSERT_TRUE(RecordSites::Exec(
            Source(), "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_ASCENSEURS)"
                      " VALUES (2, 'Deux', 0)"));
        ASSERT_TRUE(RecordSites::Exec(Source(),
                                      "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE,"
                                      " BDG_NUMERO1, BDG_TYPE1, BDG_STATUT1, UTI_SOCIETE)"
                                      " VALUES (3, 'Trois', '555', 2, 4, 12)"));
    }
    static QSqlDatabase& Source() { return ParameterTableSites::Source(); }
    static QSqlDatabase& Target() { return ParameterTableSites::Target(); }
    // The controller holding the source's users at their indexes.
    static FakeUsers SourceUsers() {
        FakeUsers controller;
        TUserRecord source(Source());
        for (int n = 1; n <= source.RowCount(); ++n) {
            const QByteArray frame = source.Frame(n);
            controller.bodies.insert(static_cast<unsigned char>(frame.at(2)) * 256 +
                                         static_cast<unsigned char>(frame.at(3)),
                                     frame.mid(6));
        }
        return controller;
    }
};

TEST_F(UserRecordTest, BodyFollowsTheLayout) {
    TUserRecord record(Source());
    ASSERT_EQ(record.RowCount(), 3);
    QByteArray frame;
    for (int n = 1; n <= record.RowCount(); ++n) {
        if (record.Build(n).Bytes().mid(7, 4) == "Jean")
            frame = record.Frame(n);
    }
    QByteArray expected = QByteArray::fromHex("040c00000066"
                                              "030331"
                                              "ffffffff");
    expected += QByteArray("Jean Dupont").leftJustified(17, '\0');
    expected += QByteArray::fromHex("1a2a3a"
                                    "07"
                                    "4f"
                                    "03"
                                    "a123456789000000"
                                    "01"
                                    "4321000000000000"
                                    "10"
                                    "0000000000000000"
                                    "00");
    expected += QByteArray("Detail").leftJustified(17, '\0');
    expected += QByteArray::fromHex("012c"
                                    "4f"
                                    "1a0c19081e"
                                    "1e01010000"
                                    "04"
                                    "05"
                                    "01"
                                    "00"
                                    "03e8"
                                    "4e"
                                    "02"
                                    "03"
                                    "04"
                                    "02"
                                    "05"
                                    "00"
                                    "65"
                                    "07");
    EXPECT_EQ(frame.toHex(' '), expected.toHex(' '));
    EXPECT_EQ(TUserRecord::DeleteFrame(300).toHex(), QByteArray("040c012b0000"));
}

TEST_F(UserRecordTest, LiftChoicesAndIndexes) {
    struct Lift {
        int choice;
        QVariant group;
        int byte;
        QVariant storedGroup;
        int storedChoice;
    };
    const Lift lifts[] = {{1, QVariant(), 0x65, QVariant(), 1},
                          {1, 9, 0x65, QVariant(), 1},
                          {2, 7, 7, 7, 2},
                          {0, 7, 0, QVariant(), 0}};
    for (const Lift& lift : lifts) {
        const TRecordRow row{{"AJOUT_UTIL", QDate(2024, 2, 29)},
                             {"CONTRAINTE", "N"},
                             {"BADG_CODE", "N"},
                             {"ANTIPASB", "O"},
                             {"UTI_ASCENSEURS", lift.choice},
                             {"GRA_ID", lift.group}};
        const TRecordBody body = TUserRecord::BodyFromRow(row);
        EXPECT_EQ(body.Byte(TUserRecord::LiftOffset), lift.byte) << lift.choice;
        const TRecordRow stored = TUserRecord::RowFromBody(body);
        EXPECT_EQ(stored.value("UTI_ASCENSEURS").toInt(), lift.storedChoice);
        EXPECT_EQ(stored.value("GRA_ID"), lift.storedGroup);
        EXPECT_EQ(stored.value("AJOUT_UTIL").toDate(), QDate(2024, 2, 29));
        // No code, no identifier and no validity date: NULL columns, dates left alone.
        EXPECT_TRUE(stored.value("CODE").isNull());
        EXPECT_TRUE(stored.value("BDG_NUMERO1").isNull());
        EXPECT_FALSE(stored.contains("DATE_VALIDE"));
    }
    // A user without creation date cannot be sent: its slot would read as empty.
    EXPECT_THROW(TUserRecord::BodyFromRow({{"CONTRAINTE", "N"}}), std::out_of_range);
    for (const char* digits : {"0", "7", "10", "9080706", "1234567890123456"}) {
        TRecordBody body(8);
        RecordPacking::PackDigits(digits, body.Data(), 0, 8);
        EXPECT_EQ(TUserRecord::UnpackDigits(body.Bytes()), QString::fromLatin1(digits));
    }
}

TEST_F(UserRecordTest, ReadBackWritesUsersDetailsAndIdentifiers) {
    // User 2 is known (updated in place, keeps its start of validity); identifier 0123456789
    // is already right, 4321 has another status, 555 is new.
    ASSERT_TRUE(RecordSites::Exec(Target(),
                                  "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE,"
                                  " DATE_VALIDE) VALUES (2, 'Ancien', ?)",
                                  {QDateTime(QDate(2020, 1, 1), QTime(6, 0))}));
    ASSERT_TRUE(RecordSites::Exec(Target(), "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID)"
                                            " VALUES (2)"));
    ASSERT_TRUE(RecordSites::Exec(Target(), "INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO,"
                                            " BDG_STATUT, BDG_SOCIETES, UTI_ID)"
                                            " VALUES (0, '0123456789', 1, -1, 1)"));
    ASSERT_TRUE(RecordSites::Exec(Target(), "INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO,"
                                            " BDG_STATUT, BDG_SOCIETES, UTI_ID)"
                                            " VALUES (1, '4321', 3, 1, 9)"));
    FakeUsers controller = SourceUsers();
    TUserRecord target(Target());
    EXPECT_EQ(FakeUsers::Read(target, controller), 4); // three users and the empty slot
    EXPECT_EQ(RecordSites::Rows(Target(), kUserRows, {}, true),
              RecordSites::Rows(Source(), kUserRows, {}, true));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT CODE, BDG_NUMERO1, DATE_VALIDE"
                                          " FROM T_UTILISATEURS_UTI WHERE NUMERO = 2"),
              QStringList{"NULL|NULL|" +
                          QDateTime(QDate(2020, 1, 1), QTime(6, 0)).toString(Qt::ISODateWithMs)});
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT UTI_ID FROM T_INFOS_UTILISATEURS_IFU"
                                          " ORDER BY UTI_ID"),
              (QStringList{"1", "2", "3"}));
    EXPECT_EQ(target.Identifiers().Inserted(), 1);
    EXPECT_EQ(target.Identifiers().Updated(), 1);
    EXPECT_EQ(RecordSites::Rows(Target(), kBadgeRows),
              (QStringList{"0123456789|0|1|-1|1", "4321|1|0|-1|1", "555|2|4|12|3"}));
    // The same read again changes no identifier.
    TUserRecord again(Target());
    FakeUsers::Read(again, controller);
    EXPECT_EQ(again.Identifiers().Inserted() + again.Identifiers().Updated(), 0);
    EXPECT_EQ(RecordSites::Rows(Target(), kBadgeRows).size(), 3);
}

// Into an empty site, users and identifiers the site does not hold are written by one
// statement a user; the identifier keys it gives are the ones a later user's update finds, and
// a user carrying one identifier in two slots stores it once, as the general path does.
TEST_F(UserRecordTest, NewUsersWrittenAtOnceKeepTheirIdentifierKeysForLaterUsers) {
    FakeUsers controller = SourceUsers();
    const auto setSlot = [&controller](int index, int slot, const QByteArray& digits, int type,
                                       int status) {
        QByteArray body = controller.bodies.value(index);
        const int at = TUserRecord::IdentifierOffsets[slot - 1];
        RecordPacking::PackDigits(digits, body, at, TUserRecord::IdentifierBytes);
        body[at + TUserRecord::IdentifierBytes] = static_cast<char>(type * 16 + status);
        controller.bodies.insert(index, body);
    };
    QByteArray first = controller.bodies.value(0);
    first.replace(39, 9, first.mid(30, 9)); // user 1 carries 0123456789 in slots 1 and 2
    controller.bodies.insert(0, first);
    setSlot(1, 3, "777", 2, 1); // user 2: a new identifier in its last slot alone
    setSlot(2, 2, "777", 2, 5); // user 3 takes it over with another status
    TUserRecord target(Target());
    EXPECT_EQ(FakeUsers::Read(target, controller), 4);
    EXPECT_EQ(RecordSites::Rows(Target(), kBadgeRows),
              (QStringList{"0123456789|0|1|-1|1", "555|2|4|12|3", "777|2|5|12|3"}));
    EXPECT_EQ(target.Identifiers().Inserted(), 3);
    EXPECT_EQ(target.Identifiers().Updated(), 1);
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT UTI_ID FROM T_INFOS_UTILISATEURS_IFU"
                                          " ORDER BY UTI_ID"),
              (QStringList{"1", "2", "3"}));
}

TEST_F(UserRecordTest, ReadEndsAtTheFirstEmptySlotOrTheCapacity) {
    FakeUsers controller = SourceUsers();
    controller.bodies.insert(4, controller.bodies.value(0)); // user 5 behind an empty slot
    TUserRecord target(Target());
    EXPECT_EQ(FakeUsers::Read(target, controller), 4);
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT NUMERO FROM T_UTILISATEURS_UTI ORDER BY NUMERO"),
              (QStringList{"1", "2", "3"}));
    // The last index of the capacity ends the read too.
    const QByteArray user = controller.bodies.value(0);
    EXPECT_EQ(target.Store(9999, ParameterTableSites::Answer(0x0C, 9999, user)),
              TUserRecord::Capacity);
    EXPECT_TRUE(TUserRecord::ReadEnds(TUserRecord::Capacity));
}

TEST_F(UserRecordTest, AnIndexThatDoesNotAdvanceEndsTheReadAsADialogueError) {
    const QByteArray user = SourceUsers().bodies.value(0);
    TUserRecord target(Target());
    ASSERT_EQ(target.Store(0, ParameterTableSites::Answer(0x0C, 0, user)), 1);
    struct Case {
        int counter;
        int answered;
    };
    for (const Case& c : {Case{1, 0}, Case{5, 4}, Case{7, 10000}, Case{7, 65535}}) {
        try {
            target.Store(c.counter, ParameterTableSites::Answer(0x0C, c.answered, user));
            ADD_FAILURE() << c.answered << " answered to " << c.counter;
        } catch (const TRecordError& e) {
            EXPECT_EQ(e.InfoIndex(), TUserRecord::DialogueInfoIndex);
        }
    }
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM T_UTILISATEURS_UTI").toInt(), 1);
}

TEST_F(UserRecordTest, RefusedUserIsAnErrorAndLeavesNoDetailsOrIdentifiers) {
    QByteArray user = SourceUsers().bodies.value(0);
    user[28] = '\xE9'; // a constraint letter the ASCII column refuses
    TUserRecord target(Target());
    try {
        target.Store(0, ParameterTableSites::Answer(0x0C, 0, user));
        FAIL() << "a refused user must be reported";
    } catch (const TRecordError& e) {
        EXPECT_EQ(e.InfoIndex(), TUserRecord::InfoIndex);
    }
    EXPECT_EQ(
        RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU").toInt(), 0);
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM T_BADGES_BDG").toInt(), 0);
    // A short answer is an error too, not a read past its end.
    EXPECT_THROW(target.Store(0, QByteArray::fromHex("050c00000066030331")), TRecordError);
}

// A user whose details row or identifier the database refuses: its user row, details row and
// identifiers go back together, the refusal is noted with the statement's message and the read
// goes on. The identifier its rolled-back row had inserted is inserted again for the next user
// carrying it, and once the cause is gone a new read stores the user whole.
struct RefusedStatement {
    const char* name;
    const char* existing; // a row the target holds before the read, or nullptr
    const char* trigger;  // makes one statement of user 1 fail
    int infoIndex;
    QStringList identifiers; // BDG_NUMERO|BDG_TYPE|UTI_ID after the read
};

class UserRollbackTest : public UserRecordTest,
                         public ::testing::WithParamInterface<RefusedStatement> {
protected:
    void TearDown() override {
        if (RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM RDB$TRIGGERS"
                                          " WHERE RDB$TRIGGER_NAME = 'TEST_REFUSE'")
                .toInt() > 0)
            RecordSites::Exec(Target(), "DROP TRIGGER TEST_REFUSE");
    }
};

TEST_P(UserRollbackTest, ARefusedStatementLeavesNoneOfTheUsersRows) {
    const RefusedStatement& c = GetParam();
    if (c.existing)
        ASSERT_TRUE(RecordSites::Exec(Target(), c.existing));
    ASSERT_TRUE(RecordSites::Exec(Target(), c.trigger));
    FakeUsers controller = SourceUsers();
    // User 2 carries user 1's first identifier (bytes 30 to 38).
    QByteArray second = controller.bodies.value(1);
    second.replace(30, 9, controller.bodies.value(0).mid(30, 9));
    controller.bodies.insert(1, second);

    TUserRecord target(Target());
    QList<TRecordReport::Note> notes;
    for (int counter = 0; !TUserRecord::ReadEnds(counter);) {
        counter = target.Store(counter, controller.Answer(counter));
        notes += target.Report().Notes();
    }
    target.Finish();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().infoIndex, c.infoIndex);
    EXPECT_TRUE(notes.first().detail.endsWith("user 1 not stored"))
        << notes.first().detail.toStdString();
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT NUMERO FROM T_UTILISATEURS_UTI ORDER BY 1"),
              (QStringList{"2", "3"}));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT UTI_ID FROM T_INFOS_UTILISATEURS_IFU ORDER BY 1"),
              (QStringList{"2", "3"}));
    const char* const identifiers =
        "SELECT BDG_NUMERO, BDG_TYPE, UTI_ID FROM T_BADGES_BDG ORDER BY BDG_NUMERO";
    EXPECT_EQ(RecordSites::Rows(Target(), identifiers), c.identifiers);
    EXPECT_EQ(target.Identifiers().Inserted(), 2);
    EXPECT_EQ(target.Identifiers().Updated(), 0);

    ASSERT_TRUE(RecordSites::Exec(Target(), "DROP TRIGGER TEST_REFUSE"));
    TUserRecord again(Target());
    FakeUsers::Read(again, controller);
    EXPECT_TRUE(again.Report().IsEmpty());
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT NUMERO FROM T_UTILISATEURS_UTI ORDER BY 1"),
              (QStringList{"1", "2", "3"}));
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT UTI_ID FROM T_INFOS_UTILISATEURS_IFU ORDER BY 1"),
              (QStringList{"1", "2", "3"}));
    EXPECT_EQ(RecordSites::Rows(Target(), identifiers),
              (QStringList{"0123456789|0|2", "4321|1|1", "555|2|3"}));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, UserRollbackTest,
    ::testing::Values(
        RefusedStatement{"IdentifierInsert", nullptr,
                         "CREATE TRIGGER TEST_REFUSE FOR T_BADGES_BDG ACTIVE BEFORE INSERT"
                         " POSITION 5 AS BEGIN IF (NEW.BDG_NUMERO = '4321') THEN"
                         " NEW.BDG_NUMERO = NULL; END",
                         TUserIdentifierSync::InsertInfoIndex,
                         QStringList{"0123456789|0|2", "555|2|3"}},
        RefusedStatement{"IdentifierUpdate",
                         "INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, BDG_STATUT,"
                         " BDG_SOCIETES, UTI_ID) VALUES (1, '4321', 3, 1, 9)",
                         "CREATE TRIGGER TEST_REFUSE FOR T_BADGES_BDG ACTIVE BEFORE UPDATE"
                         " AS BEGIN NEW.BDG_NUMERO = NULL; END",
                         TUserIdentifierSync::UpdateInfoIndex,
                         QStringList{"0123456789|0|2", "4321|1|9", "555|2|3"}},
        RefusedStatement{"DetailsRow", nullptr,
                         "CREATE TRIGGER TEST_REFUSE FOR T_INFOS_UTILISATEURS_IFU ACTIVE"
                         " BEFORE INSERT AS BEGIN IF (NEW.UTI_ID = 1) THEN NEW.UTI_ID = NULL;"
                         " END",
                         TUserRecord::InfoRowInfoIndex, QStringList{"0123456789|0|2", "555|2|3"}}),
    [](const ::testing::TestParamInfo<RefusedStatement>& info) { return info.param.name; });

// The read's statements run on the second connection in batches of UsersPerCommit users: the
// site connection sees a batch once it is committed, a stopped read (Close) keeps the users
// stored before the stop, and no transaction of the read is left open.
TEST_F(UserRecordTest, UsersAreCommittedInBatchesOnTheSecondConnection) {
    const QString name = "member-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString users = QStringLiteral("SELECT COUNT(*) FROM T_UTILISATEURS_UTI");
    const QString details = QStringLiteral("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU");
    constexpr int batch = TUserRecord::UsersPerCommit;
    {
        QSqlDatabase member = QSqlDatabase::cloneDatabase(Target(), name);
        ASSERT_TRUE(member.open()) << member.lastError().text().toStdString();
        FakeUsers controller = SourceUsers();
        const QByteArray first = controller.bodies.value(0);
        for (int index = 0; index < batch + 2; ++index)
            controller.bodies.insert(index, first);
        TUserRecord target(Target(), member);
        int counter = 0;
        while (counter < batch - 1)
            counter = target.Store(counter, controller.Answer(counter));
        EXPECT_EQ(RecordSites::Scalar(Target(), users).toInt(), 0);
        counter = target.Store(counter, controller.Answer(counter));
        EXPECT_EQ(RecordSites::Scalar(Target(), users).toInt(), batch);
        EXPECT_EQ(RecordSites::Scalar(Target(), details).toInt(), batch);
        counter = target.Store(counter, controller.Answer(counter));
        EXPECT_EQ(RecordSites::Scalar(Target(), users).toInt(), batch);
        // The stop of a transfer keeps what was read before it.
        target.Close();
        EXPECT_EQ(RecordSites::Scalar(Target(), users).toInt(), batch + 1);
        EXPECT_EQ(RecordSites::Scalar(Target(), details).toInt(), batch + 1);
        EXPECT_EQ(RecordSites::Rows(Target(), "SELECT BDG_NUMERO, UTI_ID FROM T_BADGES_BDG"
                                              " ORDER BY BDG_NUMERO"),
                  (QStringList{"0123456789|" + QString::number(batch + 1),
                               "4321|" + QString::number(batch + 1)}));
        ASSERT_TRUE(member.transaction());
        member.rollback();
        member.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace
} // namespace tess::test
