// What a new site database does: its default rows in both languages, the creation procedures'
// numbering, the triggers' supervision rows and keys, the column defaults and refusals. One
// database serves the whole suite; every test runs in a transaction that is rolled back.
#include "common/firebird/QueryRows.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/QStringPrinter.h"
#include "workstation/sitedb/SiteSchema.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace tess::test {
namespace {

// The parameterised fixtures below inherit the static set-up as well as the per-test transaction.
// Each of those suites therefore makes a database of its own in the same static members, after the
// previous suite has released its one. Changes made by a test are visible to its later statements
// on this connection and are gone before the next test starts.
class SiteSchemaBehaviourTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site_ = std::make_unique<TempSiteDatabase>();
        // The outcome is only stored here; SetUp asserts it, so that each test reports the
        // creation error itself instead of running on a database that is not there.
        created_ = site_->Create(SiteSchema::FrenchOffset);
    }
    static void TearDownTestSuite() { site_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(created_) << site_->LastError().toStdString();
        ASSERT_TRUE(site_->Connection().transaction());
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp. When the database was not created no
        // transaction was started, so there is nothing to roll back.
        if (created_)
            site_->Connection().rollback();
    }

    static bool Exec(const QString& sql, const QVariantList& values = {}) {
        return site_->Exec(sql, values);
    }
    static QVariant Scalar(const QString& sql, const QVariantList& values = {}) {
        return site_->Scalar(sql, values);
    }
    // Goes through toInt, so a null result reads as 0. It serves for any single integer, not just
    // for COUNT(*).
    static int Count(const QString& sql, const QVariantList& values = {}) {
        return Scalar(sql, values).toInt();
    }

    // Static because googletest makes a new fixture object for every test, while the database has
    // to outlive them all.
    static std::unique_ptr<TempSiteDatabase> site_;
    static bool created_;
};

std::unique_ptr<TempSiteDatabase> SiteSchemaBehaviourTest::site_;
bool SiteSchemaBehaviourTest::created_ = false;

// The suite's connection for the helpers outside the fixture.
struct SiteSchemaBehaviourTestAccess : SiteSchemaBehaviourTest {
    // Deriving from the fixture opens its protected static member to free functions; the struct is
    // never instantiated. The reference is valid only while a suite is running, between its set-up
    // and its tear-down, because site_ is empty outside that time.
    static QSqlDatabase& Connection() { return site_->Connection(); }
};

// ---- creation procedures ----------------------------------------------------------------

struct ProcedureCase {
    // Used as the suffix of the test's name, so it must be unique within the list and made of
    // letters, digits or underscores.
    const char* name;
    const char* procedure;
    const char* table;
    const char* numberColumn;
    const char* labelColumn;
    std::vector<int> stored; // numbers present before the call
    // Passed to the procedure as it is. Whether the limit itself can be given out depends on the
    // procedure: with 1 to 31 stored and a limit of 32, SP_CREE_SOC gives 32, but with 0 to 98
    // stored and a limit of 99, SP_CREE_FAM gives nothing, and needs a limit of 100 to give 99.
    int max;
    const char* prefix;
    // When no number is free the expected result is 0, except for SP_CREE_FAM, which gives -1
    // because 0 is a valid family number.
    int expectedId;
    const char* expectedLabel; // null when nothing may be inserted
};

// Both ends are included: Range(1, 31) holds 31 numbers and leaves 32 free. A `from` above `to`
// gives an empty list.
std::vector<int> Range(int from, int to) {
    std::vector<int> numbers;
    for (int n = from; n <= to; ++n)
        numbers.push_back(n);
    return numbers;
}

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class CreationProcedureTest : public SiteSchemaBehaviourTest,
                              public ::testing::WithParamInterface<ProcedureCase> {};

TEST_P(CreationProcedureTest, GivesTheFirstFreeNumberWithinTheLimit) {
    const ProcedureCase& c = GetParam();
    const QString table = c.table;
    // A new database already holds sector 1, family 0 and user 1. They are removed first, so that
    // c.stored is the whole content of the table and the row counts below can be compared with its
    // size.
    ASSERT_TRUE(Exec("DELETE FROM " + table)) << site_->LastError().toStdString();
    // The stored rows are labelled "L1", "L2" and so on, unlike any label a procedure makes from
    // its prefix, so a row that was already there cannot pass for a created one.
    for (int number : c.stored)
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                             .arg(table, c.numberColumn, c.labelColumn),
                         {number, QStringLiteral("L%1").arg(number)}))
            << site_->LastError().toStdString();

    // The procedure's output value comes back as a result row, which is why next() is needed
    // before the value can be read. The two parameters are positional: the limit first, then the
    // label prefix.
    QSqlQuery call(site_->Connection());
    ASSERT_TRUE(call.prepare(QStringLiteral("EXECUTE PROCEDURE %1(?, ?)").arg(c.procedure)));
    call.addBindValue(c.max);
    call.addBindValue(QString(c.prefix));
    ASSERT_TRUE(call.exec()) << call.lastError().text().toStdString();
    ASSERT_TRUE(call.next());
    EXPECT_EQ(call.value(0).toInt(), c.expectedId);

    // Counted after the call, so that a number returned without a row, or more than one row
    // written, is noticed.
    const int rows = Count("SELECT COUNT(*) FROM " + table);
    if (c.expectedLabel) {
        EXPECT_EQ(rows, int(c.stored.size()) + 1);
        // Looked up by the expected number, which checks together that the row was stored under
        // that number and that its label is the prefix followed by it.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                             .arg(c.labelColumn, table, c.numberColumn),
                         {c.expectedId})
                      .toString(),
                  QString(c.expectedLabel));
    } else {
        // With the range full, the returned value alone would not show that the table was left as
        // it was.
        EXPECT_EQ(rows, int(c.stored.size()));
    }
}

// The cases put gaps, full ranges and limits to each procedure on its own table. In SectorGap the
// numbers 1, 2 and 4 are stored, so 3 comes next and its label is "Secteur 3". In
// SectorsStartAboveFirst only 2 and 3 are stored and the answer is 1: the search starts at the
// first permitted number, not at the lowest stored one. FamilyFromZero shows that families start
// at 0, where the other tables start at 1. A full case has a null label, which makes the test
// check that nothing was inserted.
INSTANTIATE_TEST_SUITE_P(
    SiteSchema, CreationProcedureTest,
    ::testing::Values(
        ProcedureCase{"SectorGap",
                      "SP_CREE_SOC",
                      "SECTEURS",
                      "ID",
                      "LIBELLE",
                      {1, 2, 4},
                      32,
                      "Secteur ",
                      3,
                      "Secteur 3"},
        ProcedureCase{"SectorsFull", "SP_CREE_SOC", "SECTEURS", "ID", "LIBELLE", Range(1, 32), 32,
                      "Secteur ", 0, nullptr},
        ProcedureCase{"SectorLimitIsInclusive", "SP_CREE_SOC", "SECTEURS", "ID", "LIBELLE",
                      Range(1, 31), 32, "Secteur ", 32, "Secteur 32"},
        ProcedureCase{"SectorsStartAboveFirst",
                      "SP_CREE_SOC",
                      "SECTEURS",
                      "ID",
                      "LIBELLE",
                      {2, 3},
                      32,
                      "Secteur ",
                      1,
                      "Secteur 1"},
        ProcedureCase{"FamilyLast", "SP_CREE_FAM", "T_FAMILLES_FAM", "FAM_ID", "FAM_LIBELLE",
                      Range(0, 98), 100, "Famille ", 99, "Famille 99"},
        ProcedureCase{"FamiliesFull", "SP_CREE_FAM", "T_FAMILLES_FAM", "FAM_ID", "FAM_LIBELLE",
                      Range(0, 99), 100, "Famille ", -1, nullptr},
        ProcedureCase{"FamilyLimitIsStrict", "SP_CREE_FAM", "T_FAMILLES_FAM", "FAM_ID",
                      "FAM_LIBELLE", Range(0, 98), 99, "Famille ", -1, nullptr},
        ProcedureCase{"FamilyFromZero",
                      "SP_CREE_FAM",
                      "T_FAMILLES_FAM",
                      "FAM_ID",
                      "FAM_LIBELLE",
                      {},
                      100,
                      "Famille ",
                      0,
                      "Famille 0"},
        ProcedureCase{"Zone",
                      "SP_CREE_APB",
                      "T_ANTIPASSBACK_APB",
                      "APB_ID",
                      "APB_LIBELLE",
                      {1},
                      4,
                      "Zone ",
                      2,
                      "Zone 2"},
        ProcedureCase{"ZonesFull", "SP_CREE_APB", "T_ANTIPASSBACK_APB", "APB_ID", "APB_LIBELLE",
                      Range(1, 4), 4, "Zone ", 0, nullptr},
        ProcedureCase{"User",
                      "SP_CREE_UTILISATEUR",
                      "T_UTILISATEURS_UTI",
                      "NUMERO",
                      "UTI_LIBELLE",
                      {1, 2, 3},
                      10000,
                      "Util ",
                      4,
                      "Util 4"},
        ProcedureCase{"UserScheduleFirst",
                      "SP_CREE_HRU",
                      "T_HORAIRES_UTILISATEURS_HRU",
                      "HRU_ID",
                      "HRU_LIBELLE",
                      {},
                      128,
                      "Horaire ",
                      1,
                      "Horaire 1"},
        ProcedureCase{"UserSchedulesFull", "SP_CREE_HRU", "T_HORAIRES_UTILISATEURS_HRU", "HRU_ID",
                      "HRU_LIBELLE", Range(1, 128), 128, "Horaire ", 0, nullptr},
        ProcedureCase{"AutomationSchedule",
                      "SP_CREE_HRA",
                      "T_HORAIRES_AUTOMATISMES_HRA",
                      "HRA_ID",
                      "HRA_LIBELLE",
                      {1, 3},
                      100,
                      "Auto ",
                      2,
                      "Auto 2"},
        ProcedureCase{"HolidayGroupsFull", "SP_CREE_FER", "T_JOURS_FERIES_FER", "FER_ID",
                      "FER_LIBELLE", Range(1, 100), 100, "Feries ", 0, nullptr},
        ProcedureCase{"ReaderGroup",
                      "SP_CREE_GRL",
                      "T_GRP_LECTEURS_GRL",
                      "GRL_ID",
                      "GRL_LIBELLE",
                      {},
                      2,
                      "Groupe ",
                      1,
                      "Groupe 1"},
        ProcedureCase{"LiftGroupsFull",
                      "SP_CREE_GRA",
                      "T_GRP_ASCENSEURS_GRA",
                      "GRA_ID",
                      "GRA_LIBELLE",
                      {1, 2},
                      2,
                      "Ascenseur ",
                      0,
                      nullptr},
        ProcedureCase{"OutputGroup",
                      "SP_CREE_GRS",
                      "T_GRP_SORTIES_GRS",
                      "GRS_ID",
                      "GRS_LIBELLE",
                      {1},
                      5,
                      "Sorties ",
                      2,
                      "Sorties 2"}),
    [](const ::testing::TestParamInfo<ProcedureCase>& info) { return info.param.name; });

// ---- user creation from its candidate free numbers --------------------------------------

// The user numbers as the definition has them: the first number from 1 up that no row holds,
// 0 when it is above the limit.
int FirstFreeUserNumber(int max) {
    // Reads on the suite's own connection, because the rows under test are not committed and
    // another connection would not see them.
    QSqlQuery q(SiteSchemaBehaviourTestAccess::Connection());
    // Numbers below 1 are left out, as they would stop the walk at its first row. The ascending
    // order is what lets the walk end at the first gap.
    EXPECT_TRUE(q.exec("SELECT NUMERO FROM T_UTILISATEURS_UTI WHERE NUMERO >= 1 ORDER BY NUMERO"));
    int expected = 1;
    // The numbers run in order: the first one that is not the next expected ends the read.
    EXPECT_TRUE(QueryRows::Read(q, [&] {
        // With 1, 2, 3 and 5 stored, `expected` is 4 when the row 5 arrives; the read stops there
        // and 4 is the answer.
        if (q.value(0).toInt() != expected)
            return false;
        ++expected;
        return true;
    })) << QueryRows::Error(q).toStdString();
    // Without a gap the walk ends one above the last number. With 1 to 6 stored that is 7, which
    // is given for a limit of 7 and becomes 0 for a limit of 6.
    return expected <= max ? expected : 0;
}

// One call of SP_CREE_UTILISATEUR checked against the definition: the number, the row with its
// label when one was free, nothing written when none was.
void ExpectUserCreation(int max, int expected) {
    QSqlDatabase& db = SiteSchemaBehaviourTestAccess::Connection();
    // Worked out before the call, since the call itself may take the free number.
    const int definition = FirstFreeUserNumber(max);
    // Separates the two possible errors: a mismatch here means that the expectation written in the
    // case is wrong, a mismatch further down means that the procedure is.
    ASSERT_EQ(definition, expected) << "the case's own expectation is wrong";
    QSqlQuery count(db);
    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM T_UTILISATEURS_UTI") && count.next());
    const int rowsBefore = count.value(0).toInt();
    // Releases the result set, as the same query object is executed again for the second count.
    count.finish();

    QSqlQuery call(db);
    ASSERT_TRUE(call.prepare("EXECUTE PROCEDURE SP_CREE_UTILISATEUR(?, ?)"));
    call.addBindValue(max);
    call.addBindValue(QStringLiteral("Util "));
    ASSERT_TRUE(call.exec()) << call.lastError().text().toStdString();
    ASSERT_TRUE(call.next());
    // Not fatal, so that after a wrong number the row count and the label are still checked and
    // reported.
    EXPECT_EQ(call.value(0).toInt(), expected);
    call.finish();

    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM T_UTILISATEURS_UTI") && count.next());
    // Exactly one row more when a number was given out, none when the result was 0.
    EXPECT_EQ(count.value(0).toInt(), rowsBefore + (expected == 0 ? 0 : 1));
    count.finish();
    if (expected != 0) {
        QSqlQuery label(db);
        ASSERT_TRUE(label.prepare("SELECT UTI_LIBELLE FROM T_UTILISATEURS_UTI WHERE NUMERO = ?"));
        label.addBindValue(expected);
        ASSERT_TRUE(label.exec() && label.next());
        // The label is the prefix, with its trailing space, followed by the number: "Util 4" for
        // user 4.
        EXPECT_EQ(label.value(0).toString(), QStringLiteral("Util %1").arg(expected));
    }
}

// One starting state of the user table and the numbers that a run of calls has to return from it.
// The calls share a transaction, so every row created by one call is there for the next, and the
// order of `expected` matters.
struct UserNumberCase {
    const char* name;
    std::vector<const char*> before; // statements run on the new database's users first
    // The same limit is passed to every call of the case, and the limit itself may be given out.
    int max;
    std::vector<int> expected; // successive results of the procedure
};

class UserCreationTest : public SiteSchemaBehaviourTest,
                         public ::testing::WithParamInterface<UserNumberCase> {};

// Whatever wrote the user table before, the procedure gives what the ascending walk from 1
// gives; the database starts with user 1 only.
TEST_P(UserCreationTest, GivesTheFirstFreeNumberWhateverWroteTheTable) {
    const UserNumberCase& c = GetParam();
    // Run one after the other inside the test's transaction; a later statement may depend on an
    // earlier one, such as a delete on the insert before it.
    for (const char* sql : c.before)
        ASSERT_TRUE(Exec(sql)) << sql << ": " << site_->LastError().toStdString();
    for (const int expected : c.expected) {
        SCOPED_TRACE(expected);
        ExpectUserCreation(c.max, expected);
        // A failed ASSERT in ExpectUserCreation only leaves that function. Without this check the
        // loop would go on, and the following numbers would fail as a consequence of the first
        // error.
        if (HasFatalFailure())
            return;
    }
}

// Adds users 2 to 6 in a single statement; RDB$DATABASE has one row, so each SELECT yields one
// number. Together with the default user 1 the table then holds 1 to 6 without a gap, and the next
// free number is 7.
constexpr const char* InsertTwoToSix =
    "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) "
    "SELECT NUMERO, 'U' FROM (SELECT 2 AS NUMERO FROM RDB$DATABASE UNION ALL "
    "SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL "
    "SELECT 5 FROM RDB$DATABASE UNION ALL SELECT 6 FROM RDB$DATABASE)";

// In SeveralGapsInOrder users 1, 4 and 6 remain, so 2, 3 and 5 are given before 7. In
// NumberMovedIntoTheGap user 3 is deleted and 6 becomes 3, which leaves 1 to 5 and makes 6 free
// again. LastNumberInsertedDirectly stores the largest 32-bit integer, which has no successor, and
// 2 must still come next. CandidatesEmptiedByHand clears T_UTILISATEURS_LIBRES and still expects 7
// and 8, so the procedure may not depend on that table being filled.
INSTANTIATE_TEST_SUITE_P(
    SiteSchema, UserCreationTest,
    ::testing::Values(
        UserNumberCase{"Sequential", {}, 10000, {2, 3, 4, 5, 6, 7}},
        UserNumberCase{"GapInTheMiddleReused",
                       {InsertTwoToSix, "DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = 4"},
                       10000,
                       {4, 7, 8}},
        UserNumberCase{"SeveralGapsInOrder",
                       {InsertTwoToSix, "DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO IN (5, 2, 3)"},
                       10000,
                       {2, 3, 5, 7}},
        UserNumberCase{"LowestDeleted",
                       {InsertTwoToSix, "DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = 1"},
                       10000,
                       {1, 7}},
        UserNumberCase{"EveryUserDeleted",
                       {InsertTwoToSix, "DELETE FROM T_UTILISATEURS_UTI"},
                       10000,
                       {1, 2, 3}},
        UserNumberCase{
            "NumberMovedAway",
            {InsertTwoToSix, "UPDATE T_UTILISATEURS_UTI SET NUMERO = 20 WHERE NUMERO = 3"},
            10000,
            {3, 7}},
        UserNumberCase{"NumberMovedIntoTheGap",
                       {InsertTwoToSix, "DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = 3",
                        "UPDATE T_UTILISATEURS_UTI SET NUMERO = 3 WHERE NUMERO = 6"},
                       10000,
                       {6, 7}},
        UserNumberCase{"OtherColumnUpdated",
                       {InsertTwoToSix, "UPDATE T_UTILISATEURS_UTI SET UTI_LIBELLE = 'X'"},
                       10000,
                       {7}},
        UserNumberCase{"NextNumberInsertedDirectly",
                       {"INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (2, 'D')"},
                       10000,
                       {3, 4}},
        UserNumberCase{"NumberAboveTheLastInsertedDirectly",
                       {"INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (5, 'D')"},
                       10000,
                       {2, 3, 4, 6}},
        UserNumberCase{"LastNumberInsertedDirectly",
                       {"INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) "
                        "VALUES (2147483647, 'D')"},
                       10000,
                       {2}},
        UserNumberCase{"NumberBelowTheFirstIgnored",
                       {"INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (0, 'D')",
                        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (-4, 'D')"},
                       10000,
                       {2}},
        UserNumberCase{"Full", {InsertTwoToSix}, 6, {0, 0}},
        UserNumberCase{"LimitIsInclusive", {InsertTwoToSix}, 7, {7, 0}},
        UserNumberCase{"FullThenOneDeleted",
                       {InsertTwoToSix, "DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = 2"},
                       6,
                       {2, 0}},
        UserNumberCase{"CandidatesEmptiedByHand",
                       {InsertTwoToSix, "DELETE FROM T_UTILISATEURS_LIBRES"},
                       10000,
                       {7, 8}}),
    [](const ::testing::TestParamInfo<UserNumberCase>& info) { return info.param.name; });

// A long mixed run (creations, deletes, renumberings, direct inserts, up to a full table) gives
// at every call what the walk from 1 gives.
TEST_F(SiteSchemaBehaviourTest, UserCreationMatchesTheWalkThroughAMixedRun) {
    // Kept small so that 300 steps can fill the table. Numbers are drawn from 1 to 45, so some of
    // the direct changes also store users above the limit.
    constexpr int Max = 40;
    // A fixed seed gives the same run every time, so a failure at step i can be repeated.
    unsigned seed = 12345;
    const auto next = [&seed](int bound) {
        // Unsigned arithmetic wraps around without undefined behaviour. The upper 16 bits are
        // reduced by the remainder, which gives a value from 0 to bound - 1.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(bound));
    };
    for (int i = 0; i < 300; ++i) {
        const int number = 1 + next(Max + 5);
        // Values 0, 1 and 2 change the table directly. The other three fall to the default, so
        // about half of the steps are checked creations.
        switch (next(6)) {
        case 0:
            // Deleting a number that no row holds is not an error, so this can be asserted for any
            // number drawn.
            ASSERT_TRUE(Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", {number}));
            break;
        case 1:
            // Refused when the new number is taken; the trigger's work goes with it.
            Exec("UPDATE T_UTILISATEURS_UTI SET NUMERO = ? WHERE NUMERO = ?",
                 {1 + next(Max + 5), number});
            break;
        case 2:
            // The result is not asserted because the number may be taken already; a refused insert
            // leaves the table as it was and the run goes on.
            Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (?, 'D')", {number});
            break;
        default: {
            SCOPED_TRACE(i);
            // The expected number is the walk's own result here, so the first comparison in the
            // helper cannot fail; what is tested is that the procedure returns the same.
            ExpectUserCreation(Max, FirstFreeUserNumber(Max));
            if (HasFatalFailure())
                return;
        }
        }
    }
}

// Creation after creation keeps one or two candidates, however many users there are: the cost
// of a creation does not grow with the table.
TEST_F(SiteSchemaBehaviourTest, SequentialUserCreationKeepsTheCandidatesFew) {
    // Starts at 2 because the default row holds 1. The candidate count is checked after each
    // creation, so growth would show at the step where it begins and not just at the end.
    for (int expected = 2; expected <= 60; ++expected) {
        ExpectUserCreation(10000, expected);
        ASSERT_LE(Count("SELECT COUNT(*) FROM T_UTILISATEURS_LIBRES"), 2) << expected;
    }
    // Leaves a hole below the highest number, 60. The next creation must fill it with 30, and the
    // one after that must carry on at 61 with the candidates still few.
    ASSERT_TRUE(Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = 30"));
    ExpectUserCreation(10000, 30);
    ExpectUserCreation(10000, 61);
    EXPECT_LE(Count("SELECT COUNT(*) FROM T_UTILISATEURS_LIBRES"), 2);
}

TEST_F(SiteSchemaBehaviourTest, CreationProcedureCanBeSelectedFrom) {
    // Selecting from the procedure runs it, insert included, and returns its output value as a
    // row. Sector 1 is a default row, so 2 is the first free number; the next line finds the row
    // that this query wrote.
    EXPECT_EQ(Scalar("SELECT P_ID FROM SP_CREE_SOC(32, 'Secteur ')").toInt(), 2);
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM SECTEURS WHERE ID = 2").toString(), "Secteur 2");
}

// ---- triggers -------------------------------------------------------------------------------

TEST_F(SiteSchemaBehaviourTest, UsersGetAndLoseTheirSupervisionRow) {
    // User 1 came before the trigger: the default rows gave him his supervision row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP"), 1);
    // Only the user is inserted here; the supervision row checked next has to come from the
    // trigger.
    ASSERT_TRUE(Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (7, 'Sept')"));
    // The conditions on the three null columns are part of the count, so a row that starts with a
    // zone, a date or a module is not counted and the check fails.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP WHERE UTI_ID = 7 AND APB_ID IS NULL "
                    "AND APB_DATE IS NULL AND MOD_ID IS NULL"),
              1);
    ASSERT_TRUE(Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = 7"));
    // The total and the row of user 1 are checked separately: together they show that the delete
    // took the row of user 7 and no other.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP WHERE UTI_ID = 1"), 1);
}

// One event and the supervision values its user must have afterwards. When the event names neither
// user 1 nor user 7, the two expected texts are not compared, because both users must then keep
// their starting values.
struct EventCase {
    const char* name;
    int user;
    int eventClass;
    int action;
    const char* expectedZone;   // text of APB_ID afterwards ("" for null)
    const char* expectedModule; // text of MOD_ID afterwards
};

class EventTriggerTest : public SiteSchemaBehaviourTest,
                         public ::testing::WithParamInterface<EventCase> {};

// Users 1 (a default row) and 7 start in zone 3 with last module 40; the event names zone 9
// and module 55.
TEST_P(EventTriggerTest, EventsKeepTheUsersZoneAndLastModule) {
    const EventCase& c = GetParam();
    ASSERT_TRUE(Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (7, 'Sept')"));
    // There is no WHERE clause on purpose: it sets the row of user 1 and the one that the trigger
    // has just made for user 7.
    ASSERT_TRUE(Exec("UPDATE T_UTILISATEURS_SUP SET APB_ID = 3, MOD_ID = 40"));
    // The three parameters are the event class, the action and the user, in that order. The module
    // 55 and the zone 9 are fixed, and differ from the starting 40 and 3, so a copied value can be
    // told from a kept one.
    ASSERT_TRUE(Exec("INSERT INTO T_EVENEMENTS_EVEN (EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO, "
                     "EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, EVEN_NUM_UTIL, "
                     "EVEN_NUM_MODUL, EVEN_NUM_AUTRE) VALUES (1, 'S1', ?, 'Classe', ?, 'Action', "
                     "?, 55, 9)",
                     {c.eventClass, c.action, c.user}))
        << site_->LastError().toStdString();
    // The event's user follows it; the other one keeps his zone and module.
    QSqlQuery q(site_->Connection());
    // Both users are read after every event, so a trigger that updated all the rows instead of the
    // one named would be noticed.
    for (const int user : {1, 7}) {
        const bool named = user == c.user;
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT APB_ID, MOD_ID FROM T_UTILISATEURS_SUP "
                                          "WHERE UTI_ID = %1")
                               .arg(user)));
        ASSERT_TRUE(q.next()) << user;
        // A null is turned into an empty text, which is how the case writes it: "" for the zone
        // after ZoneExit.
        EXPECT_EQ(q.value(0).isNull() ? QString() : q.value(0).toString(),
                  QString(named ? c.expectedZone : "3"))
            << user;
        EXPECT_EQ(q.value(1).isNull() ? QString() : q.value(1).toString(),
                  QString(named ? c.expectedModule : "40"))
            << user;
    }
    // An event names a user; it never creates a supervision row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP"), 2);
}

// In class 1, action 24 stores the event's zone, action 25 clears it and action 2 stores the
// module; each of them leaves the other column alone. The same action 24 in class 2, or action 3
// in class 1, changes nothing. The cases for user 1 repeat two of these on the supervision row
// that comes from the default rows and not from the trigger.
INSTANTIATE_TEST_SUITE_P(SiteSchema, EventTriggerTest,
                         ::testing::Values(EventCase{"ZoneEntry", 7, 1, 24, "9", "40"},
                                           EventCase{"ZoneExit", 7, 1, 25, "", "40"},
                                           EventCase{"Access", 7, 1, 2, "3", "55"},
                                           EventCase{"OtherClass", 7, 2, 24, "3", "40"},
                                           EventCase{"OtherAction", 7, 1, 3, "3", "40"},
                                           EventCase{"DefaultUserZoneEntry", 1, 1, 24, "9", "40"},
                                           EventCase{"DefaultUserAccess", 1, 1, 2, "3", "55"},
                                           EventCase{"UserWithoutRow", 8, 1, 24, "3", "40"}),
                         [](const ::testing::TestParamInfo<EventCase>& info) {
                             return info.param.name;
                         });

TEST_F(SiteSchemaBehaviourTest, ReadersAndControllersKeepTheirSupervisionRows) {
    // The controller comes first, as the reader names it in ID_CENTRALE.
    ASSERT_TRUE(Exec("INSERT INTO CENTRALES (CONFIG_NUM) VALUES (2)"));
    ASSERT_TRUE(Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE) VALUES (70, 2, 'L')"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_LECTEURS_SUP WHERE NUM_LECT = 70"), 1);
    // T_MODULES_SUP holds both kinds of device and tells them apart by TYPE_MOD: 3 with the
    // reader's NUM_LECT, 0 with the controller's CONFIG_NUM. A lookup by MOD_ID alone could
    // therefore mix up a reader and a controller of the same number.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP WHERE TYPE_MOD = 3 AND MOD_ID = 70"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP WHERE TYPE_MOD = 0 AND MOD_ID = 2"), 1);

    // A reader's group memberships are the program's business, not the database's.
    ASSERT_TRUE(Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT) VALUES (1, 70)"));
    ASSERT_TRUE(Exec("DELETE FROM LECTEURS WHERE NUM_LECT = 70"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_LECTEURS_SUP"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP WHERE TYPE_MOD = 3"), 0);
    // The membership outlives its reader, so whoever deletes a reader has to remove its TJ_GRL_LEC
    // rows separately.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TJ_GRL_LEC"), 1);

    // The controller's row is the last one in T_MODULES_SUP, as the reader's went with the reader;
    // deleting the controller must leave the table empty.
    ASSERT_TRUE(Exec("DELETE FROM CENTRALES WHERE CONFIG_NUM = 2"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP"), 0);
}

TEST_F(SiteSchemaBehaviourTest, ReaderWhoseSupervisionRowRemainsIsRefusedWhole) {
    ASSERT_TRUE(Exec("INSERT INTO T_LECTEURS_SUP (NUM_LECT) VALUES (5)"));
    // The row planted above already has the number that the new reader's supervision row would
    // take. The error raised on the trigger's side undoes the whole insert, so neither the reader
    // nor a module row may remain.
    EXPECT_FALSE(Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE) VALUES (5, 1, 'L')"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LECTEURS"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP"), 0);
}

TEST_F(SiteSchemaBehaviourTest, KeyTriggersKeepAGivenKey) {
    // BDG_ID is given here, and the row must be found under 500. The insert in
    // IdentifierNeedsANumberAndTakesItsDefaults leaves the key out and relies on it being
    // supplied.
    ASSERT_TRUE(Exec("INSERT INTO T_BADGES_BDG (BDG_ID, BDG_NUMERO) VALUES (500, '9')"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_BADGES_BDG WHERE BDG_ID = 500"), 1);
}

// ---- column defaults and refusals -----------------------------------------------------------

TEST_F(SiteSchemaBehaviourTest, SectorTakesItsDefaultsAndNeedsALabel) {
    ASSERT_TRUE(Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (5, 'Cinq')"));
    // Trimmed so that the blanks padding a fixed-length column do not count as a difference.
    EXPECT_EQ(Scalar("SELECT VALIDE FROM SECTEURS WHERE ID = 5").toString().trimmed(), "O");
    EXPECT_TRUE(Scalar("SELECT PARENT FROM SECTEURS WHERE ID = 5").isNull());
    // The row gives a number but no LIBELLE, which has no default to fall back on.
    EXPECT_FALSE(Exec("INSERT INTO SECTEURS (ID) VALUES (6)"));
}

TEST_F(SiteSchemaBehaviourTest, ControllerTakesEveryDefault) {
    // CONFIG_NUM is the one column given, so every value read below is a default of the table.
    ASSERT_TRUE(Exec("INSERT INTO CENTRALES (CONFIG_NUM) VALUES (1)"));
    QSqlQuery q(site_->Connection());
    ASSERT_TRUE(q.exec("SELECT CONFIG_REF, RES_RES_MASQ, RES_PORT, HORL_PORT_SNTP, CENT_PORT_IP, "
                       "REGL_LIBELLE, HORL_FAIS_UTC, SEC_ENCRYPT, CONFIG_COD_DIST, DDNS_INTERV "
                       "FROM CENTRALES"));
    ASSERT_TRUE(q.next());
    QStringList values;
    // The bound is the number of columns in the SELECT, and the expected list follows the same
    // order. Reading all of them as text lets numbers and strings be compared in one list.
    for (int i = 0; i < 10; ++i)
        values << q.value(i).toString();
    EXPECT_EQ(values, QStringList({"6150", "255.255.255.0", "1025", "123", "10025", "Tessaline",
                                   "+1", "Harbinger 596302", "596302", "10"}));
}

TEST_F(SiteSchemaBehaviourTest, ReaderTakesItsDefaultsAndNeedsALabel) {
    ASSERT_TRUE(
        Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE) VALUES (3, 1, 'Porte')"));
    QSqlQuery q(site_->Connection());
    ASSERT_TRUE(q.exec("SELECT AUTOR_PASG, ALARME, TEMP_RELAIS, LG_BADGE, ZONE_APB, MODE_APB, "
                       "SOCIETE, VALIDE, REF FROM LECTEURS WHERE NUM_LECT = 3"));
    ASSERT_TRUE(q.next());
    QStringList values;
    // Nine columns are selected; a column added to the SELECT needs this bound and the expected
    // list changed with it.
    for (int i = 0; i < 9; ++i)
        values << q.value(i).toString().trimmed();
    EXPECT_EQ(values, QStringList({"30", "60", "10", "13", "1", "D", "1", "O", "0"}));
    // The same insert as the accepted one above with another number and without LIBELLE, so the
    // missing label is what gets it refused.
    EXPECT_FALSE(Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE) VALUES (4, 1)"));
    EXPECT_FALSE(Exec("INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID) VALUES (9, 1)"));
}

TEST_F(SiteSchemaBehaviourTest, ModuleNumberIsComputedAndCannotBeWritten) {
    ASSERT_TRUE(Exec("INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR) VALUES (2, 3, 5)"));
    // Controller 2, bus 3 and address 5 give module number 101, although the insert never mentions
    // VXM_ID.
    EXPECT_EQ(Count("SELECT VXM_ID FROM T_VXM"), 101);
    // A computed column accepts no written value, so the statement has to fail whatever number it
    // carries.
    EXPECT_FALSE(Exec("UPDATE T_VXM SET VXM_ID = 7"));
}

TEST_F(SiteSchemaBehaviourTest, UserTakesItsDefaults) {
    ASSERT_TRUE(Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (2, 'Deux')"));
    QSqlQuery q(site_->Connection());
    ASSERT_TRUE(q.exec("SELECT AJOUT_UTIL, FAM_ID, UTI_STATUT, UTI_STATUT_CRISE, "
                       "UTI_REST_HORAIRE, UTI_REST_HORAIRE_CRISE, UTI_SOCIETE, ANTIPASB, "
                       "MODIFICAT FROM T_UTILISATEURS_UTI WHERE NUMERO = 2"));
    ASSERT_TRUE(q.next());
    // Compared as a date and apart from the others, because its default is the current day and not
    // a fixed text; the loop below therefore starts at column 1.
    EXPECT_EQ(q.value(0).toDate(), QDate::currentDate());
    QStringList values;
    for (int i = 1; i < 9; ++i)
        values << q.value(i).toString().trimmed();
    // These are the defaults for users added later, and they are not the values of the
    // administrator's row: that one has UTI_STATUT_CRISE 0, ANTIPASB "N" and MODIFICAT 3, where a
    // plain insert gets 1, "O" and 2.
    EXPECT_EQ(values, QStringList({"0", "1", "1", "1", "1", "1", "O", "2"}));
}

TEST_F(SiteSchemaBehaviourTest, IdentifierNeedsANumberAndTakesItsDefaults) {
    // A type alone is not enough: BDG_NUMERO has no default, so the insert is refused.
    EXPECT_FALSE(Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE) VALUES (0)"));
    ASSERT_TRUE(Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO) VALUES ('42')"));
    QSqlQuery q(site_->Connection());
    ASSERT_TRUE(q.exec("SELECT BDG_STATUT, BDG_SOCIETES, BDG_DATE_CREATION, UTI_ID "
                       "FROM T_BADGES_BDG WHERE BDG_NUMERO = '42'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toLongLong(), 1);
    // The creation moment is set by the database and cannot be known exactly here, so the test
    // asks only for a valid date and time.
    EXPECT_TRUE(q.value(2).toDateTime().isValid());
    EXPECT_TRUE(q.value(3).isNull());
}

TEST_F(SiteSchemaBehaviourTest, EventNeedsItsIdentifyingColumns) {
    // Literal NULLs: the driver does not send a bound null to a parameter that Firebird
    // describes as not nullable (it writes 0 or an empty text instead).
    const QStringList values = {"1", "'S1'", "3", "'Classe'", "1", "'Action'"};
    // The placeholder takes the whole list of values, so one statement text serves for the refused
    // inserts and for the accepted one.
    const QString insert = "INSERT INTO T_EVENEMENTS_EVEN (EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO, "
                           "EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION) VALUES (%1)";
    for (int missing = 0; missing < values.size(); ++missing) {
        // A fresh copy on each turn leaves the other five values valid, so a refusal can only come
        // from the column set to NULL.
        QStringList withNull = values;
        withNull[missing] = "NULL";
        EXPECT_FALSE(Exec(insert.arg(withNull.join(", ")))) << "column " << missing;
    }
    // The control for the loop: the same statement with all six values is accepted, which rules
    // out a mistake in the SQL as the reason for the refusals. It also shows that the transaction
    // is still usable after them, as Firebird undoes only the failed statement.
    EXPECT_TRUE(Exec(insert.arg(values.join(", ")))) << site_->LastError().toStdString();
    // The refused inserts left no row, so the table holds just this event and no WHERE clause is
    // needed.
    EXPECT_EQ(Scalar("SELECT EVEN_SOCIETES FROM T_EVENEMENTS_EVEN").toLongLong(), 1);
}

TEST_F(SiteSchemaBehaviourTest, ScheduleStepsNeedAScheduleOnlyForUserSchedules) {
    // Neither insert names a schedule. The automation step is stored all the same, while the user
    // step on the next line is refused.
    EXPECT_TRUE(Exec("INSERT INTO T_PAS_AUTOMATISMES_PAA (PAA_JOUR, PAA_ACTIVITE) VALUES (1, 1)"));
    EXPECT_FALSE(Exec("INSERT INTO T_PAS_UTILISATEURS_PAU (PAU_JOUR, PAU_ACTIVITE) VALUES (1, 1)"));
}

TEST_F(SiteSchemaBehaviourTest, ViewListsUsersWithoutDetailsWithAnEmptyPhoto) {
    // User 2 gets no row in T_INFOS_UTILISATEURS_IFU, unlike user 1, who has one from the default
    // rows. The view must still list him, so it cannot require a matching details row.
    ASSERT_TRUE(Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_STATUT, FAM_ID) "
                     "VALUES (2, 'Deux', 4, 0)"));
    // The length 6 is the two escaped bytes and the four letters. The first two are not ASCII, so
    // a photo that went through a text conversion on its way would not compare equal.
    ASSERT_TRUE(Exec("UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_PHOTO = ? WHERE UTI_ID = 1",
                     {QByteArray("\xff\xd8jpeg", 6)}));
    QSqlQuery q(site_->Connection());
    ASSERT_TRUE(q.exec("SELECT NUMERO, UTI_LIBELLE, UTI_STATUT, IFU_PHOTO FROM V_UTILISATEURS "
                       "ORDER BY NUMERO"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(3).toByteArray(), QByteArray("\xff\xd8jpeg", 6));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString(), "Deux");
    EXPECT_EQ(q.value(2).toInt(), 4);
    // A user without details must show a null photo, not an empty one and not that of the row
    // before.
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_FALSE(q.next());
}

// ---- default rows ---------------------------------------------------------------------------

struct LanguageCase {
    // The three labels are those of the default sector, family and user, the only texts of a new
    // database that follow the language.
    const char* name;
    int offset;
    const char* sector;
    const char* family;
    const char* administrator;
};

// Does not use the shared fixture, because each case needs a database made with its own language
// offset. The test only reads, so it needs no transaction to roll back.
class DefaultRowsTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DefaultRowsTest, NewDatabaseHoldsOnlyTheDefaultRows) {
    const LanguageCase& c = GetParam();
    // Local to the test, so every language case works on a database of its own.
    TempSiteDatabase site;
    ASSERT_TRUE(site.Create(c.offset)) << site.LastError().toStdString();

    QSqlQuery q(site.Connection());
    ASSERT_TRUE(q.exec("SELECT ID, LIBELLE, VALIDE FROM SECTEURS"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), c.sector);
    EXPECT_EQ(q.value(2).toString().trimmed(), "O");
    // Reading past the first row shows that it is the only one; the other default tables are
    // checked in the same way.
    EXPECT_FALSE(q.next());

    ASSERT_TRUE(q.exec("SELECT FAM_ID, FAM_LIBELLE, FAM_VALIDE, FAM_SOCIETE, FAM_REST_HORAIRE "
                       "FROM T_FAMILLES_FAM"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toString(), c.family);
    EXPECT_EQ(q.value(2).toString().trimmed(), "O");
    EXPECT_EQ(q.value(3).toLongLong(), 1);
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_FALSE(q.next());

    ASSERT_TRUE(q.exec("SELECT NUMERO, UTI_LIBELLE, FAM_ID, MODIFICAT, ANTIPASB, "
                       "UTI_STATUT_CRISE, UTI_STATUT, UTI_LECTEURS, UTI_SOCIETE, AJOUT_UTIL "
                       "FROM T_UTILISATEURS_UTI"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), c.administrator);
    EXPECT_EQ(q.value(2).toInt(), 0);
    // The administrator's row sets this and other columns itself: the default of MODIFICAT is 2,
    // and that of ANTIPASB on the next line is "O".
    EXPECT_EQ(q.value(3).toInt(), 3);
    EXPECT_EQ(q.value(4).toString().trimmed(), "N");
    EXPECT_EQ(q.value(5).toInt(), 0);
    EXPECT_EQ(q.value(6).toInt(), 1);
    EXPECT_EQ(q.value(7).toInt(), 1);
    EXPECT_EQ(q.value(8).toLongLong(), 1);
    // The administrator is added on the day the database was made. The database is a copy of a
    // template that may be older than this run: the day is the one its header holds (or the
    // next, should the making have crossed midnight), never the day the test runs.
    const QDate added = q.value(9).toDate();
    // The date had to be read before this call, since it moves the query off the row.
    EXPECT_FALSE(q.next());
    // MON$DATABASE has a single row that describes the database of this connection, so no filter
    // is needed.
    ASSERT_TRUE(q.exec("SELECT MON$CREATION_DATE FROM MON$DATABASE"));
    ASSERT_TRUE(q.next());
    const QDate created = q.value(0).toDate();
    // Allows one day later but not one day earlier: the database exists before its rows are
    // written.
    EXPECT_TRUE(added == created || added == created.addDays(1))
        << "added " << added.toString(Qt::ISODate).toStdString() << ", created "
        << created.toString(Qt::ISODate).toStdString();

    ASSERT_TRUE(q.exec("SELECT UTI_ID, IFU_NOM, IFU_PHOTO FROM T_INFOS_UTILISATEURS_IFU"));
    ASSERT_TRUE(q.next());
    // The details row exists but is empty apart from its user number, so user 1 starts without a
    // name or a photo there.
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_FALSE(q.next());

    // User 1 has his supervision row, written after the trigger that gives every later user his.
    ASSERT_TRUE(q.exec("SELECT UTI_ID, APB_ID, APB_DATE, MOD_ID FROM T_UTILISATEURS_SUP"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_FALSE(q.next());

    // Every other table is empty.
    for (const char* table : {"SITES",
                              "CENTRALES",
                              "CONNEXION",
                              "IDENTIFICATION",
                              "LECTEURS",
                              "T_VXM",
                              "T_SORTIES_VXM",
                              "T_GRP_LECTEURS_GRL",
                              "TJ_GRL_LEC",
                              "T_GRP_SORTIES_GRS",
                              "TJ_GRS_VXM",
                              "T_GRP_ASCENSEURS_GRA",
                              "TJ_GRA_LEC",
                              "T_ANTIPASSBACK_APB",
                              "T_BADGES_BDG",
                              "T_HORAIRES_UTILISATEURS_HRU",
                              "T_PAS_UTILISATEURS_PAU",
                              "T_HORAIRES_AUTOMATISMES_HRA",
                              "T_PAS_AUTOMATISMES_PAA",
                              "T_JOURS_FERIES_FER",
                              "T_PAS_FERIES_PAF",
                              "T_EVENEMENTS_EVEN",
                              "T_LECTEURS_SUP",
                              "T_MODULES_SUP",
                              "T_HISTORIQUE_FIL",
                              "T_LIBELLE_LIB",
                              "T_PARAM_EVENEMENTS_PEV",
                              "T_RAPPORTS_RAP"})
        EXPECT_EQ(site.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0)
            << table;
}

// The offset is handed to Create and chooses the labels: 0 gives "Secteur 1" and 1000 gives
// "Sector 1". The expected texts are written out here, not fetched from the message table, so a
// wrong offset or a changed message shows as a failure.
INSTANTIATE_TEST_SUITE_P(
    SiteSchema, DefaultRowsTest,
    ::testing::Values(LanguageCase{"French", 0, "Secteur 1", "Famille 0", "Administrateur"},
                      LanguageCase{"Spanish", 1000, "Sector 1", "Familia 0", "Administrator"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

TEST(SiteSchemaTest, OnlyTheThreeLabelledRowsDependOnTheLanguage) {
    const auto french = SiteSchema::Statements(SiteSchema::FrenchOffset, {});
    const auto spanish = SiteSchema::Statements(SiteSchema::SpanishOffset, {});
    // Fatal, because the loop reads both lists with one index and would run past the end of a
    // shorter one.
    ASSERT_EQ(french.size(), spanish.size());
    QList<int> differing;
    for (int i = 0; i < french.size(); ++i) {
        // The statement text must be the same in both languages; a label may differ only through
        // the values bound to it.
        EXPECT_EQ(french[i].sql, spanish[i].sql);
        if (french[i].values != spanish[i].values)
            differing << french[i].step;
    }
    // These are the `step` numbers of the statements, not their positions in the list, and they
    // are expected in the order in which the statements run.
    EXPECT_EQ(differing, QList<int>({5, 13, 19}));
}

} // namespace
} // namespace tess::test
