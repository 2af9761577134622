// The creation operations of the site module on real site databases: first free number,
// default labels in both languages, the number of a full table, freed numbers, the user's
// detail row, and the transaction each creation runs in.
#include "common/texts/MessageTable.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <functional>

namespace tess::test {
namespace {

// One creation operation run as the editors run it; returns true when its result is success.
using Creation = std::function<bool(TdmSite&, qint32&)>;

// One row of the creation tests: the call to run, where its row ends up, and the number and label
// expected there.
struct CreationCase {
    const char* name;
    // Wraps calls with different conventions: CreateSector and CreateApbZone return 0 for success,
    // the others return true. The lambdas below turn both into true.
    Creation create;
    const char* table;
    const char* idColumn;
    const char* labelColumn;
    qint32 expectedId; // on a new site (sector 1, family 0 and user 1 are there already)
    // The label expected for a language offset (0 French, 1000 Spanish).
    QString (*label)(int languageOffset);
};

QString Text(int index, int offset) {
    return MessageTable::Textes(index, offset);
}

// Each label is built the way the operation builds it: most put a space before the number, while
// the two schedules and the user do not. The label functions are plain function pointers, so their
// lambdas cannot capture anything. The second argument of CreateApbZone and CreateReaderGroup is
// the highest number the caller allows, set here well above the one expected.
const CreationCase Creations[] = {
    {"Sector", [](TdmSite& s, qint32& id) { return s.CreateSector(id) == 0; }, "SECTEURS", "ID",
     "LIBELLE", 2, [](int o) { return QString(o == 1000 ? "Sector 2" : "Secteur 2"); }},
    {"ApbZone", [](TdmSite& s, qint32& id) { return s.CreateApbZone(id, 16) == 0; },
     "T_ANTIPASSBACK_APB", "APB_ID", "APB_LIBELLE", 1, [](int o) { return Text(22, o) + " 1"; }},
    {"Family", [](TdmSite& s, qint32& id) { return s.CreateFamily(id); }, "T_FAMILLES_FAM",
     "FAM_ID", "FAM_LIBELLE", 1, [](int o) { return Text(20, o) + " 1"; }},
    // The procedure keeps 11 characters of "Utilisateur ": the label ("Utilisateur2") still
    // starts with the text and ends with the number.
    {"User", [](TdmSite& s, qint32& id) { return s.CreateUser(id); }, "T_UTILISATEURS_UTI",
     "NUMERO", "UTI_LIBELLE", 2, [](int o) { return (Text(21, o) + " ").left(11) + "2"; }},
    {"UserSchedule", [](TdmSite& s, qint32& id) { return s.CreateUserSchedule(id); },
     "T_HORAIRES_UTILISATEURS_HRU", "HRU_ID", "HRU_LIBELLE", 1,
     [](int o) { return Text(23, o) + "1"; }},
    {"AutomationSchedule", [](TdmSite& s, qint32& id) { return s.CreateAutomationSchedule(id); },
     "T_HORAIRES_AUTOMATISMES_HRA", "HRA_ID", "HRA_LIBELLE", 1,
     [](int o) { return Text(23, o) + "1"; }},
    {"HolidayGroup", [](TdmSite& s, qint32& id) { return s.CreateHolidayGroup(id); },
     "T_JOURS_FERIES_FER", "FER_ID", "FER_LIBELLE", 1,
     [](int o) { return QString(o == 1000 ? "Feriado 1" : "Ferie 1"); }},
    {"ReaderGroup", [](TdmSite& s, qint32& id) { return s.CreateReaderGroup(id, 50); },
     "T_GRP_LECTEURS_GRL", "GRL_ID", "GRL_LIBELLE", 1, [](int o) { return Text(24, o) + " 1"; }},
    {"OutputGroup", [](TdmSite& s, qint32& id) { return s.CreateOutputGroup(id); },
     "T_GRP_SORTIES_GRS", "GRS_ID", "GRS_LIBELLE", 1, [](int o) { return Text(24, o) + " 1"; }},
    {"LiftGroup", [](TdmSite& s, qint32& id) { return s.CreateLiftGroup(id); },
     "T_GRP_ASCENSEURS_GRA", "GRA_ID", "GRA_LIBELLE", 1, [](int o) { return Text(24, o) + " 1"; }},
};

// OpenSiteFixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class CreationTest : public OpenSiteFixture,
                     public ::testing::WithParamInterface<std::tuple<CreationCase, int>> {};

TEST_P(CreationTest, GivesTheFirstFreeNumberWithTheDefaultLabelOfTheLanguage) {
    const auto& [c, languageOffset] = GetParam();
    // The site is already open by now. The change still takes effect because the module asks for
    // its settings through the fixture's lambda. The database itself keeps its French default rows
    // in both runs.
    SetLanguageOffset(languageOffset);
    const QString table = c.table;
    const int before = Count(table);

    // -99 is not a number that a creation gives, so a call that left id alone would be noticed.
    qint32 id = -99;
    ASSERT_TRUE(c.create(Site(), id));

    EXPECT_EQ(id, c.expectedId);
    EXPECT_EQ(Count(table), before + 1);
    // Table and column names are put into the text because a placeholder can stand only for a
    // value, such as the id.
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(c.labelColumn, table, c.idColumn),
            {id})
            .toString(),
        c.label(languageOffset));

    // Committed: a second creation takes the next number.
    qint32 next = -99;
    ASSERT_TRUE(c.create(Site(), next));
    EXPECT_EQ(next, c.expectedId + 1);
}

// The ten creations run with both language offsets, which makes twenty tests.
INSTANTIATE_TEST_SUITE_P(SiteOperations, CreationTest,
                         ::testing::Combine(::testing::ValuesIn(Creations),
                                            ::testing::Values(0, 1000)),
                         [](const ::testing::TestParamInfo<std::tuple<CreationCase, int>>& info) {
                             // Gives names such as "SectorSpanish". GoogleTest accepts only
                             // letters, digits and underscores here, and each name must be unique.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 1000 ? "Spanish" : "French");
                         });

using CreationFixture = OpenSiteFixture;

TEST_F(CreationFixture, AFullTableGivesTheNoneFreeNumberAndWritesNothing) {
    struct FullCase {
        const char* name;
        const char* fill; // fills the table up to its limit
        const char* table;
        std::function<int(TdmSite&, qint32&)> create; // 0 for success
        // The number that means "none free". It is 0 for tables numbered from 1, but -1 for
        // families, where 0 is a real family.
        qint32 expected;
    };
    // The fills take the default rows into account: sectors 2 to 32 join sector 1 to make 32, and
    // families 1 to 99 join family 0 to make 100. Zones and reader groups are limited by the
    // caller, so three zones with a highest of 3 and one group with a highest of 1 are already
    // full.
    const FullCase cases[] = {
        {"32 sectors",
         "EXECUTE BLOCK AS DECLARE I INTEGER = 2; BEGIN WHILE (I <= 32) DO BEGIN "
         "INSERT INTO SECTEURS (ID, LIBELLE) VALUES (:I, 'S' || :I); I = I + 1; END END",
         "SECTEURS", [](TdmSite& s, qint32& id) { return s.CreateSector(id); }, 0},
        {"100 families",
         "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 99) DO BEGIN "
         "INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE) VALUES (:I, 'F' || :I); I = I + 1; "
         "END END",
         "T_FAMILLES_FAM", [](TdmSite& s, qint32& id) { return s.CreateFamily(id) ? 0 : 1; }, -1},
        {"zones up to the caller's highest",
         "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3) DO BEGIN "
         "INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE) VALUES (:I, 'Z' || :I); "
         "I = I + 1; END END",
         "T_ANTIPASSBACK_APB", [](TdmSite& s, qint32& id) { return s.CreateApbZone(id, 3); }, 0},
        {"reader groups up to the caller's highest",
         "INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE) VALUES (1, 'G1')",
         "T_GRP_LECTEURS_GRL",
         [](TdmSite& s, qint32& id) { return s.CreateReaderGroup(id, 1) ? 0 : 1; }, 0},
    };
    // The cases share one database, which works because each fills a different table.
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(c.fill);
        const int before = Count(c.table);
        qint32 id = 77;
        // A full table still counts as success. Only the number tells the caller that nothing was
        // created, so it has to be checked as well as the result.
        EXPECT_EQ(c.create(Site(), id), 0);
        EXPECT_EQ(id, c.expected);
        EXPECT_EQ(Count(c.table), before);
    }
    // The rolled-back transaction is over: the connection takes further statements.
    qint32 count = 0;
    EXPECT_EQ(Site().CountSectors(count), 0);
    // These are the 32 sectors left by the first case.
    EXPECT_EQ(count, 32);
}

TEST_F(CreationFixture, AFreedNumberIsGivenAgainBeforeTheNextOne) {
    // With sectors 1 to 9 present and 5 deleted, the first free number is 5, whereas counting on
    // from the highest would give 10.
    for (int id = 2; id <= 9; ++id)
        Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (?, ?)", {id, QString("S%1").arg(id)});
    ASSERT_TRUE(Site().DeleteSector(5));

    qint32 id = 0;
    ASSERT_EQ(Site().CreateSector(id), 0);
    EXPECT_EQ(id, 5);
    // The label is made anew from the number; the deleted row was called "S5".
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM SECTEURS WHERE ID = 5").toString(), "Secteur 5");
}

TEST_F(CreationFixture, TheNewUserGetsItsDetailRow) {
    qint32 number = 0;
    ASSERT_TRUE(Site().CreateUser(number));
    ASSERT_EQ(number, 2);
    // The detail row is tied to the user by number: its UTI_ID is the NUMERO of the new user.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 2").toInt(), 1);
    EXPECT_TRUE(Scalar("SELECT UTI_LIBELLE FROM T_UTILISATEURS_UTI WHERE NUMERO = 2")
                    .toString()
                    .startsWith(MessageTable::Textes(21, 0)));
}

TEST_F(CreationFixture, ARefusedDetailRowTakesTheUserRowBackAndKeepsTheNumberFree) {
    // User 2 is the next to be created, so this constraint refuses its detail row while the user
    // row itself is acceptable. That makes the creation fail halfway, between its two inserts.
    Exec("ALTER TABLE T_INFOS_UTILISATEURS_IFU ADD CONSTRAINT CK_NO_USER_2 CHECK (UTI_ID <> 2)");

    qint32 number = 7;
    EXPECT_FALSE(Site().CreateUser(number));
    // A refused user creation sets the number to 0, unlike a refused zone, which leaves the
    // caller's value as it was.
    EXPECT_EQ(number, 0);
    // Both tables must be without user 2, which shows that the two inserts stand or fall together.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_UTI WHERE NUMERO = 2").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 2").toInt(), 0);

    // No transaction is left open: once the refusal is gone, number 2 is given.
    Exec("ALTER TABLE T_INFOS_UTILISATEURS_IFU DROP CONSTRAINT CK_NO_USER_2");
    ASSERT_TRUE(Site().CreateUser(number));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 2").toInt(), 1);
}

TEST_F(CreationFixture, ARefusedInsertGivesTheDriverCodeAndRollsBack) {
    // On a new site the first free zone is 1, so the constraint refuses exactly the insert that
    // comes next.
    Exec("ALTER TABLE T_ANTIPASSBACK_APB ADD CONSTRAINT CK_NO_ZONE_1 CHECK (APB_ID <> 1)");

    qint32 id = 42;
    const int code = Site().CreateApbZone(id, 16);
    EXPECT_NE(code, 0);
    // The code differs from OtherFailure, so a caller can tell an insert refused by the database
    // from the failure it gets when no site is open.
    EXPECT_NE(code, SiteOperationSupport::OtherFailure);
    EXPECT_EQ(id, 42);
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB"), 0);
    // No transaction is left open behind the failure.
    ASSERT_EQ(Site().CreateSector(id), 0);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(Count("SECTEURS"), 2);
}

TEST_F(CreationFixture, WithoutAnOpenSiteCreationsFailAndLeaveTheNumber) {
    // After this the module is still there but has no database. The creations must return a
    // failure, and the id of 42 must come through all three calls unchanged.
    Site().CloseSite();
    qint32 id = 42;
    EXPECT_EQ(Site().CreateSector(id), SiteOperationSupport::OtherFailure);
    EXPECT_EQ(id, 42);
    EXPECT_FALSE(Site().CreateFamily(id));
    EXPECT_FALSE(Site().CreateUser(id));
    EXPECT_EQ(id, 42);
}

} // namespace
} // namespace tess::test
