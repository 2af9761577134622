// The user and automation schedule records and the holiday group record of a real site: steps
// and periods packed in their order up to 48 and 20, and a read-back that replaces them at once
// while the schedule and group rows wait for the last record.
#include "common/records/THolidayGroupRecord.h"
#include "common/records/TRecordError.h"
#include "common/records/TScheduleRecord.h"
#include "tests/records/ParameterTableSites.h"
#include "tests/support/QStringPrinter.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// A label slot has 17 bytes, filled with NULs. A longer text would not be cut and would shift the
// rest of the expected bytes.
QByteArray Label(const char* text) {
    return QByteArray(text).leftJustified(17, '\0');
}

// The two schedule tables share one record layout and differ in their table names, column prefixes
// and table code. Each test therefore runs once for each case.
struct ScheduleCase {
    const char* name;
    const TScheduleRecord::ScheduleKind& kind;
    const char* table;     // schedule table
    const char* prefix;    // HRU or HRA
    const char* stepTable; // step table
    const char* step;      // PAU or PAA
    int code;
};

const ScheduleCase kSchedules[] = {
    {"UserSchedules", TScheduleRecord::UserSchedules(), "T_HORAIRES_UTILISATEURS_HRU", "HRU",
     "T_PAS_UTILISATEURS_PAU", "PAU", 0x10},
    {"AutomationSchedules", TScheduleRecord::AutomationSchedules(), "T_HORAIRES_AUTOMATISMES_HRA",
     "HRA", "T_PAS_AUTOMATISMES_PAA", "PAA", 0x11},
};

// The source site holds schedule 1 without steps or holiday group, 3 with two steps and 5 with
// more steps than a record can carry; 2 and 4 are gaps. The target starts empty, and tests of the
// read-back add their own rows there.
class ScheduleRecordsTest : public ::testing::TestWithParam<ScheduleCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(ParameterTableSites::Clear());
        AddSchedule(Source(), 1, "Sans feries", "O", QVariant(), 1);
        AddSchedule(Source(), 3, "Bureaux", "O", 2, 6);
        AddSchedule(Source(), 5, "Cinquante pas", "E", 7, -1);
        // The evening step goes in before the morning one, so the right order can only come from
        // sorting.
        AddStep(Source(), 3, 1, 0, QTime(18, 30));
        AddStep(Source(), 3, 1, 1, QTime(8, 0));
        // 50 steps of schedule 5, given out of order: 8 day lines × 6 times + 2 more.
        for (int i = 49; i >= 0; --i)
            AddStep(Source(), 5, i % 8 + 1, i % 2, QTime(i / 8 + 6, i % 60));
    }
    static QSqlDatabase& Source() { return ParameterTableSites::Source(); }
    static QSqlDatabase& Target() { return ParameterTableSites::Target(); }
    // Fills in the names of the current case: %P_ID becomes HRU_ID or HRA_ID, and %Q_JOUR becomes
    // PAU_JOUR or PAA_JOUR. The inserted names hold no percent sign, so the order of the
    // replacements does not matter. Values are still bound through question marks.
    QString Sql(const char* text) const {
        const ScheduleCase& c = GetParam();
        return QString::fromLatin1(text)
            .replace("%T", c.table)
            .replace("%P", c.prefix)
            .replace("%S", c.stepTable)
            .replace("%Q", c.step);
    }
    // The holiday group is a QVariant so that a test can leave it NULL.
    void AddSchedule(QSqlDatabase& db, int id, const char* label, const char* valid,
                     const QVariant& holidays, int sectors) const {
        ASSERT_TRUE(RecordSites::Exec(
            db,
            Sql("INSERT INTO %T (%P_ID, %P_LIBELLE, %P_VALIDE, FER_ID, %P_SOCIETE)"
                " VALUES (?, ?, ?, ?, ?)"),
            {id, label, valid, holidays, sectors}));
    }
    void AddStep(QSqlDatabase& db, int id, int day, int activity, const QTime& time) const {
        ASSERT_TRUE(RecordSites::Exec(
            db, Sql("INSERT INTO %S (%P_ID, %Q_JOUR, %Q_ACTIVITE, %Q_HEURE) VALUES (?, ?, ?, ?)"),
            {id, day, activity, time}));
    }
    QStringList Schedules(QSqlDatabase& db) const {
        return RecordSites::Rows(
            db, Sql("SELECT %P_ID, %P_LIBELLE, %P_VALIDE, FER_ID, %P_SOCIETE FROM %T"
                    " ORDER BY %P_ID"));
    }
    // This is the order in which a record packs its steps, so the first 48 lines for a schedule
    // are exactly those that reach the controller.
    QStringList Steps(QSqlDatabase& db, int id) const {
        return RecordSites::Rows(db,
                                 Sql("SELECT %Q_JOUR, %Q_ACTIVITE, %Q_HEURE FROM %S"
                                     " WHERE %P_ID = ? ORDER BY %Q_JOUR, %Q_HEURE"),
                                 {id});
    }
};

TEST_P(ScheduleRecordsTest, StepsGoInDayAndTimeOrderUpToFortyEight) {
    const ScheduleCase& c = GetParam();
    TScheduleRecord record(c.kind, Source());
    // Schedule 3 has index 2 in the head. The body is 0xa7 = 167 bytes: 23 for the schedule itself
    // and 48 steps of three bytes, which makes 173 with the head.
    const QByteArray frame = record.Frame(3);
    ASSERT_EQ(frame.size(), 173);
    EXPECT_EQ(frame.left(6).toHex(),
              (QByteArray(1, 4) + char(c.code) + QByteArray::fromHex("000200a7")).toHex());
    // After the letter and the label come the sectors and the holiday group. A step is day line
    // and activity in one byte, then hour and minute: 11 08 00 is day 1, activity 1, 08:00, and 12
    // 12 1e is day 1, activity 0, 18:30. Activity 0 is sent as 2, so an empty entry cannot be
    // mistaken for a step.
    EXPECT_EQ(frame.mid(6).toHex(' '), ("O" + Label("Bureaux") +
                                        QByteArray::fromHex("00000006"
                                                            "02"
                                                            "110800"
                                                            "12121e") +
                                        QByteArray(138, '\0'))
                                           .toHex(' '));
    // A schedule without holiday group (NULL) sends 0.
    EXPECT_EQ(record.Build(1).Byte(TScheduleRecord::HolidayGroupOffset), 0);
    // Schedule 5: the first 48 of its 50 steps in day line and time order.
    const QByteArray steps = record.Build(5).Bytes().mid(TScheduleRecord::StepsOffset);
    ASSERT_EQ(steps.size(), 144);
    QByteArray expected;
    for (int day = 1; day <= 8; ++day)
        for (int i = day - 1; i < 50; i += 8) {
            if (expected.size() < 144)
                expected += QByteArray(1, char(day * 16 + (i % 2 ? 1 : 2))) + char(i / 8 + 6) +
                            char(i % 60);
        }
    EXPECT_EQ(steps.toHex(' '), expected.toHex(' '));
    // The gaps and the last record of the table have no schedule and give a body of zeros, first
    // byte included.
    for (int n : {2, 4, c.kind.table.count})
        EXPECT_EQ(record.Build(n).Bytes(), QByteArray(167, '\0')) << n;
}

TEST_P(ScheduleRecordsTest, ReadBackReplacesStepsAtOnceAndRowsAfterTheLastRecord) {
    const ScheduleCase& c = GetParam();
    // Schedule 3 already exists on the target with another label and other steps, so the test
    // covers replacing as well as creating.
    AddSchedule(Target(), 3, "Ancien", "N", 1, 1);
    AddStep(Target(), 3, 2, 1, QTime(7, 0));
    AddStep(Target(), 3, 4, 0, QTime(9, 15));
    const QStringList before = Schedules(Target());
    TScheduleRecord source(c.kind, Source());
    TScheduleRecord target(c.kind, Target());
    int stored = 0;
    // Store takes the record number from 1 here, the same as Frame. The report is checked after
    // each record, so a failure names the record that caused it.
    for (int n = 1; n <= c.kind.table.count; ++n) {
        stored += target.Store(n, source.Frame(n)) ? 1 : 0;
        EXPECT_TRUE(target.Report().IsEmpty()) << n;
    }
    // Only schedules 1, 3 and 5 have a first byte other than 0; the empty records store nothing.
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(Steps(Target(), 3), Steps(Source(), 3));
    // The new steps are already in place while the schedule rows are still the old ones; Finish
    // writes those.
    EXPECT_EQ(Schedules(Target()), before);
    target.Finish();
    QStringList expected = Schedules(Source());
    // The 0 sent for a missing holiday group comes back as 0, not as NULL, so this one line has to
    // differ between the sites.
    expected.replaceInStrings("1|Sans feries|O|NULL|1", "1|Sans feries|O|0|1");
    EXPECT_EQ(Schedules(Target()), expected);
    // This holds all 50 steps of the source; the next line cuts them to the 48 that fit into a
    // record.
    QStringList first48 = Steps(Source(), 5);
    EXPECT_EQ(Steps(Target(), 5), first48.mid(0, 48));
}

// A step the database refuses keeps the schedule's previous steps whole, and says so.
TEST_P(ScheduleRecordsTest, ARefusedStepKeepsThePreviousStepsWhole) {
    const ScheduleCase& c = GetParam();
    AddSchedule(Target(), 3, "Ancien", "N", 1, 1);
    AddStep(Target(), 3, 2, 1, QTime(7, 0));
    AddStep(Target(), 3, 4, 0, QTime(9, 15));
    const QStringList before = Steps(Target(), 3);
    ASSERT_TRUE(RecordSites::Exec(Target(), "CREATE EXCEPTION E_TEST_STEP 'refused'"));
    ASSERT_TRUE(RecordSites::Exec(
        Target(), Sql("CREATE TRIGGER TEST_REFUSE_STEP FOR %S BEFORE INSERT AS BEGIN "
                      "IF (NEW.%Q_JOUR = 1) THEN EXCEPTION E_TEST_STEP; END")));
    TScheduleRecord source(c.kind, Source());
    TScheduleRecord target(c.kind, Target());
    target.Store(3, source.Frame(3));
    EXPECT_FALSE(target.Report().IsEmpty());
    EXPECT_EQ(Steps(Target(), 3), before);
    // The trigger goes first because Firebird will not drop an exception that is still in use.
    // Both must go here: the sites serve later tests too, and Clear removes rows, not schema
    // objects.
    ASSERT_TRUE(RecordSites::Exec(Target(), "DROP TRIGGER TEST_REFUSE_STEP"));
    ASSERT_TRUE(RecordSites::Exec(Target(), "DROP EXCEPTION E_TEST_STEP"));
    // The same object stores the same frame once the trigger is gone, and its report is empty
    // again, so an earlier failure does not stick.
    target.Store(3, source.Frame(3));
    EXPECT_TRUE(target.Report().IsEmpty());
    EXPECT_EQ(Steps(Target(), 3), Steps(Source(), 3));
}

// A first byte of 0 means no schedule, even when steps follow it. With a letter there but no
// label, the row gets a name made from its number.
TEST_P(ScheduleRecordsTest, EmptyLabelAndZeroValidity) {
    const ScheduleCase& c = GetParam();
    AddStep(Target(), 9, 3, 1, QTime(10, 0));
    TScheduleRecord target(c.kind, Target());
    QByteArray body(167, '\0');
    body[TScheduleRecord::StepsOffset] = '\x31';
    body[TScheduleRecord::StepsOffset + 1] = 7;
    EXPECT_FALSE(target.Store(9, ParameterTableSites::Answer(c.code, 8, body)));
    EXPECT_EQ(Steps(Target(), 9).size(), 1);
    // The same body with a validity letter is now a schedule to store.
    body[0] = 'O';
    EXPECT_TRUE(target.Store(9, ParameterTableSites::Answer(c.code, 8, body)));
    target.Finish();
    EXPECT_EQ(Schedules(Target()), QStringList{"9|Horaire 9|O|0|0"});
    // The new step has replaced the one at 10:00, and the zero entries have not become steps.
    EXPECT_EQ(Steps(Target(), 9).size(), 1);
    EXPECT_TRUE(Steps(Target(), 9).first().startsWith("3|1|07:00:00"));
}

INSTANTIATE_TEST_SUITE_P(Schedules, ScheduleRecordsTest, ::testing::ValuesIn(kSchedules),
                         [](const auto& info) { return std::string(info.param.name); });

// Group 4 has one closed and one open period, group 6 has more periods than a record can carry,
// and 5 is a gap. AddGroup and AddPeriod write to the source only.
class HolidayGroupRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ParameterTableSites::Clear());
        AddGroup(4, "Noel", "O", 1);
        AddGroup(6, "Vingt-cinq", "E", -1);
        AddPeriod(4, QDate(2026, 12, 24), QDate(2027, 1, 2), 1);
        AddPeriod(4, QDate(2027, 5, 1), QVariant(), 0);
        // The periods go in from the latest to the earliest: i = 0 starts on 14 March 2030 and i =
        // 24 on 1 January. They last two days and start three days apart, so no two share a start
        // and the sort order is unambiguous.
        for (int i = 0; i < 25; ++i)
            AddPeriod(6, QDate(2030, 1, 1).addDays(3 * (24 - i)),
                      QDate(2030, 1, 2).addDays(3 * (24 - i)), i % 3);
    }
    static QSqlDatabase& Source() { return ParameterTableSites::Source(); }
    static QSqlDatabase& Target() { return ParameterTableSites::Target(); }
    // This statement and the one in AddPeriod name no columns, so the values must follow the
    // column order of the schema.
    static void AddGroup(int id, const char* label, const char* valid, int sectors) {
        ASSERT_TRUE(RecordSites::Exec(Source(),
                                      "INSERT INTO T_JOURS_FERIES_FER VALUES (?, ?, ?, ?)",
                                      {id, label, valid, sectors}));
    }
    static void AddPeriod(int id, const QDate& start, const QVariant& end, int repeat) {
        ASSERT_TRUE(RecordSites::Exec(Source(), "INSERT INTO T_PAS_FERIES_PAF VALUES (?, ?, ?, ?)",
                                      {id, start, end, repeat}));
    }
    // An open end shows twice, as the word none and as a true in the last cell, so a NULL cannot
    // be confused with some stored date.
    static QStringList Periods(QSqlDatabase& db) {
        return RecordSites::Rows(db, "SELECT FER_ID, PAF_DEBUT, COALESCE(PAF_FIN, 'none'), PAF_REP,"
                                     " PAF_FIN IS NULL FROM T_PAS_FERIES_PAF"
                                     " ORDER BY FER_ID, PAF_DEBUT");
    }
};

TEST_F(HolidayGroupRecordTest, PeriodsAsDateBytesUpToTwenty) {
    THolidayGroupRecord record(Source());
    // Group 4 has index 3. The body is 0xa2 = 162 bytes: 22 for the group itself and 20 periods of
    // seven bytes.
    const QByteArray frame = record.Frame(4);
    ASSERT_EQ(frame.size(), 168);
    EXPECT_EQ(frame.left(6).toHex(), QByteArray("0412000300a2"));
    // A period is start, end and repeat, with dates as year less 2000, month, day: 1a0c18 1b0102
    // 01 runs from 24 December 2026 to 2 January 2027. An open end is sent as three zeros, as in
    // the second period.
    EXPECT_EQ(frame.mid(6).toHex(' '), ("O" + Label("Noel") +
                                        QByteArray::fromHex("00000001"
                                                            "1a0c181b0102"
                                                            "01"
                                                            "1b0501000000"
                                                            "00") +
                                        QByteArray(126, '\0'))
                                           .toHex(' '));
    const TRecordBody six = record.Build(6);
    // This is the year of the twentieth and last period: 30 for 2030 shows that the record is
    // filled to its end.
    EXPECT_EQ(six.Byte(THolidayGroupRecord::PeriodsOffset + 7 * 19), 30);
    EXPECT_EQ(six.Bytes().mid(THolidayGroupRecord::PeriodsOffset, 3).toHex(),
              QByteArray("1e0101")); // the earliest start first
    EXPECT_EQ(record.Build(5).Bytes(), QByteArray(162, '\0'));
}

TEST_F(HolidayGroupRecordTest, ReadBackKeepsAnOpenEndNull) {
    // The source has no such period for group 4, so it must be gone after the read-back.
    ASSERT_TRUE(RecordSites::Exec(Target(), "INSERT INTO T_PAS_FERIES_PAF VALUES (4, ?, NULL, 3)",
                                  {QDate(2020, 1, 1)}));
    THolidayGroupRecord source(Source());
    THolidayGroupRecord target(Target());
    for (int n = 1; n <= THolidayGroupRecord::Count; ++n) {
        target.Store(n, source.Frame(n));
        EXPECT_TRUE(target.Report().IsEmpty()) << n;
    }
    // The periods are already stored at this point, but the group rows are held back until Finish.
    EXPECT_EQ(RecordSites::Scalar(Target(), "SELECT COUNT(*) FROM T_JOURS_FERIES_FER").toInt(), 0);
    target.Finish();
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT * FROM T_JOURS_FERIES_FER ORDER BY FER_ID"),
              RecordSites::Rows(Source(), "SELECT * FROM T_JOURS_FERIES_FER ORDER BY FER_ID"));
    const QStringList periods = Periods(Target());
    // The three zeros sent for the open end must become NULL again, not a date.
    EXPECT_EQ(periods.mid(0, 2), Periods(Source()).mid(0, 2));
    EXPECT_TRUE(periods.at(1).endsWith("|none|0|true")) << periods.at(1).toStdString();
    // Two periods of group 4 and the first 20 of the 25 of group 6.
    EXPECT_EQ(periods.size(), 22);
    EXPECT_EQ(periods.mid(2), Periods(Source()).mid(2, 20));
}

// A period with an impossible date is left out with a note, and the rest of the record is still
// stored.
TEST_F(HolidayGroupRecordTest, EmptyLabelAndADateThatIsNoDate) {
    THolidayGroupRecord target(Target());
    QByteArray body(162, '\0');
    body[0] = 'O';
    const int at = THolidayGroupRecord::PeriodsOffset;
    body.replace(at, 7,
                 QByteArray::fromHex("1b0d01000000"
                                     "00")); // month 13
    // The second entry is valid: 25 December 2027 with an open end and repeat 2. It has to survive
    // the bad one before it.
    body.replace(at + 7, 7,
                 QByteArray::fromHex("1b0c19000000"
                                     "02"));
    // Store still reports the record as stored, so a caller has to look at the report to learn of
    // the dropped period.
    ASSERT_TRUE(target.Store(4, ParameterTableSites::Answer(0x12, 3, body)));
    EXPECT_EQ(target.Report().Notes().size(), 1);
    target.Finish();
    // The empty label is replaced by a name made from the group number.
    EXPECT_EQ(RecordSites::Rows(Target(), "SELECT FER_ID, FER_LIBELLE FROM T_JOURS_FERIES_FER"),
              QStringList{"4|Ferie 4"});
    EXPECT_EQ(Periods(Target()).size(), 1);
}

} // namespace
} // namespace tess::test
