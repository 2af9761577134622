// The schema probe and upgrade at the open of a site database: a new database is left alone,
// the oldest and the intermediate schemas come out like a new database (less the tables only
// new databases get), and an upgrade stopped after any of its steps is finished by the next
// open without a doubled row.
#include "workstation/sitedb/SiteSchemaUpgrade.h"
#include "common/VersionInfo.h"
#include "tests/sitedb/OlderSiteSchema.h"
#include "tests/sitedb/SiteCatalogueSnapshot.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/sitedb/UpgradeTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/TempFirebirdDatabase.h"
#include "workstation/sitedb/SiteSchema.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace tess::test {
namespace {

const QString DefaultKey = QLatin1String(SiteSchemaSettings::DefaultCommandKey);

QString ProductVersion() {
    return GetVersionInfoValue(QStringLiteral("ProductVersion"));
}

// Turns the database back into one made before the user creation read its candidate free
// numbers: the walking procedure, no candidate table, index or trigger.
bool RemoveFreeNumbers(TempSiteDatabase& site) {
    const char* const statements[] = {
        "CREATE OR ALTER PROCEDURE SP_CREE_UTILISATEUR (\n"
        "  P_MAX INTEGER NOT NULL,\n"
        "  P_LIB VARCHAR(11) NOT NULL)\n"
        "RETURNS (\n"
        "  P_ID INTEGER)\n"
        "AS\n"
        "DECLARE VARIABLE V_NUMERO INTEGER;\n"
        "DECLARE VARIABLE V_ID INTEGER;\n"
        "BEGIN\n"
        "  V_NUMERO = 1;\n"
        "  FOR SELECT NUMERO FROM T_UTILISATEURS_UTI ORDER BY NUMERO INTO :V_ID DO\n"
        "  BEGIN\n"
        "    IF (V_ID <> V_NUMERO) THEN LEAVE;\n"
        "    V_NUMERO = V_NUMERO + 1;\n"
        "  END\n"
        "  P_ID = V_NUMERO;\n"
        "  IF (P_ID <= P_MAX) THEN\n"
        "    INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (:P_ID, :P_LIB || "
        ":P_ID);\n"
        "  ELSE\n"
        "    P_ID = 0;\n"
        "  SUSPEND;\n"
        "END",
        "DROP TRIGGER UTILISATEURS_LIBRES_AIUD", "DROP TABLE T_UTILISATEURS_LIBRES"};
    // Run unprepared: the driver would take the procedure's :P_ID for placeholders.
    for (const char* sql : statements) {
        QSqlQuery query(site.Connection());
        if (!query.exec(QLatin1String(sql))) {
            ADD_FAILURE() << sql << ": " << query.lastError().text().toStdString();
            return false;
        }
    }
    return true;
}

// The oldest schema in the field, which predates the candidate free numbers too.
bool MakeOldest(TempSiteDatabase& site) {
    return OlderSiteSchema::MakeOldest(site) && RemoveFreeNumbers(site);
}

int OpenThroughModule(const QString& location, const QString& fileName, bool* leftOpen = nullptr) {
    return UpgradeTestSupport::OpenThroughModule(location, fileName, leftOpen);
}

int CreateUser(TempSiteDatabase& site) {
    return UpgradeTestSupport::CreateUser(site.Connection());
}

class SiteSchemaUpgradeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { newSchema_ = SiteCatalogueSnapshot::NewDatabase(); }

    void SetUp() override {
        ASSERT_FALSE(ProductVersion().isEmpty());
        ASSERT_TRUE(site_.Create(SiteSchema::FrenchOffset)) << site_.LastError().toStdString();
    }

    // The open goes through a connection of its own while the fixture's is closed, as another
    // program's would be.
    int Open(bool* leftOpen = nullptr) {
        site_.Connection().close();
        const int result = OpenThroughModule(site_.Location(), site_.FileName(), leftOpen);
        EXPECT_TRUE(site_.Connection().open());
        return result;
    }

    int Count(const QString& sql, const QVariantList& values = {}) {
        const QVariant value = site_.Scalar(sql, values);
        EXPECT_TRUE(value.isValid()) << sql.toStdString() << site_.LastError().toStdString();
        return value.toInt();
    }

    static QStringList UpgradedSchema() {
        return SiteCatalogueSnapshot::Without(newSchema_,
                                              OlderSiteSchema::NewDatabaseOnlyObjects());
    }

    // The catalogue of an upgraded database, one supervision row per user, reader and
    // controller with empty state, and the first key in every CONNEXION row.
    void ExpectUpgraded() {
        EXPECT_EQ(SiteCatalogueSnapshot::Take(site_.Connection()), UpgradedSchema());

        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP"), OlderSiteSchema::Users);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_UTI U WHERE NOT EXISTS "
                        "(SELECT 1 FROM T_UTILISATEURS_SUP S WHERE S.UTI_ID = U.NUMERO)"),
                  0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP WHERE APB_ID IS NOT NULL "
                        "OR APB_DATE IS NOT NULL OR MOD_ID IS NOT NULL"),
                  0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_LECTEURS_SUP"), OlderSiteSchema::Readers);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM LECTEURS L WHERE NOT EXISTS "
                        "(SELECT 1 FROM T_LECTEURS_SUP S WHERE S.NUM_LECT = L.NUM_LECT)"),
                  0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_LECTEURS_SUP WHERE CT_PORTE IS NOT NULL "
                        "OR FONCT IS NOT NULL OR UTI_ID IS NOT NULL"),
                  0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP M JOIN LECTEURS L "
                        "ON M.TYPE_MOD = 3 AND M.MOD_ID = L.NUM_LECT"),
                  OlderSiteSchema::Readers);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP M JOIN CENTRALES C "
                        "ON M.TYPE_MOD = 0 AND M.MOD_ID = C.CONFIG_NUM"),
                  OlderSiteSchema::Controllers);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP"),
                  OlderSiteSchema::Readers + OlderSiteSchema::Controllers);
        ExpectDrawnKeys(Count("SELECT COUNT(*) FROM CONNEXION"));
        ExpectFreeNumbersIndex();
    }

    // Every CONNEXION row holds a key of 16 digits drawn for the site, never the default that
    // every installation knows.
    void ExpectDrawnKeys(int rows) {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM CONNEXION WHERE CLE_QUORVANE SIMILAR TO "
                        "'[0-9]{16}' AND CLE_QUORVANE <> ?",
                        {DefaultKey}),
                  rows);
    }

    // The catalogue snapshot leaves indices out.
    void ExpectFreeNumbersIndex() {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
                        "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                        "WHERE I.RDB$INDEX_NAME = 'IX_UTILISATEURS_LIBRES' "
                        "AND I.RDB$RELATION_NAME = 'T_UTILISATEURS_LIBRES' "
                        "AND S.RDB$FIELD_NAME = 'UTI_ID'"),
                  1);
    }

    // What the new objects do once there: keys from 1, rows kept by the triggers.
    void ExpectUpgradedBehaviour() {
        ASSERT_TRUE(site_.Exec("INSERT INTO T_HISTORIQUE_FIL (FIL_NOM) VALUES (?)", {"Nuit"}));
        EXPECT_EQ(Count("SELECT FIL_ID FROM T_HISTORIQUE_FIL"), 1);
        ASSERT_TRUE(site_.Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (?, ?)",
                               {4, "Petit"}));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP WHERE UTI_ID = 4"), 1);
        ASSERT_TRUE(site_.Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE) "
                               "VALUES (?, ?, ?)",
                               {65, 2, "Quai"}));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_LECTEURS_SUP WHERE NUM_LECT = 65"), 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP WHERE TYPE_MOD = 3 AND MOD_ID = 65"),
                  1);
        // Users 1 to 4: the creation goes on after them and reuses a freed number.
        EXPECT_EQ(CreateUser(site_), 5);
        ASSERT_TRUE(site_.Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = 2"));
        EXPECT_EQ(CreateUser(site_), 2);
        EXPECT_EQ(CreateUser(site_), 6);
    }

    int RowsWithVersion(const QVariant& version) {
        return version.isNull() ? Count("SELECT COUNT(*) FROM SITES WHERE VERSION IS NULL")
                                : Count("SELECT COUNT(*) FROM SITES WHERE VERSION = ?", {version});
    }

    static QStringList newSchema_;
    TempSiteDatabase site_;
};

QStringList SiteSchemaUpgradeTest::newSchema_;

TEST_F(SiteSchemaUpgradeTest, NewDatabasePassesAndIsLeftAsItIs) {
    // Rows written by the site dialog carry no VERSION; the open must not stamp them.
    ASSERT_TRUE(OlderSiteSchema::Populate(site_));
    ASSERT_TRUE(site_.Exec("UPDATE CONNEXION SET CLE_QUORVANE = ?", {"1111222233334444"}));
    const QStringList before = SiteCatalogueSnapshot::Take(site_.Connection());
    ASSERT_EQ(before, newSchema_);
    // Every user has his supervision row, the default user included, and the open must not
    // add one.
    const int supervisionRows = Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP");
    ASSERT_EQ(supervisionRows, OlderSiteSchema::Users);

    EXPECT_EQ(Open(), 1);

    EXPECT_EQ(SiteCatalogueSnapshot::Take(site_.Connection()), before);
    EXPECT_EQ(RowsWithVersion(QVariant()), OlderSiteSchema::SitesRows);
    EXPECT_EQ(site_.Scalar("SELECT CLE_QUORVANE FROM CONNEXION").toString(), "1111222233334444");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP"), supervisionRows);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_MODULES_SUP"),
              OlderSiteSchema::Readers + OlderSiteSchema::Controllers);
}

TEST_F(SiteSchemaUpgradeTest, OldestSchemaComesOutLikeANewDatabaseOnce) {
    ASSERT_TRUE(OlderSiteSchema::Populate(site_));
    ASSERT_TRUE(MakeOldest(site_));

    EXPECT_EQ(Open(), 1);
    ExpectUpgraded();
    EXPECT_EQ(RowsWithVersion(ProductVersion()), OlderSiteSchema::SitesRows);

    // A second open finds nothing to do.
    const QStringList upgraded = SiteCatalogueSnapshot::Take(site_.Connection());
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(SiteCatalogueSnapshot::Take(site_.Connection()), upgraded);
    ExpectUpgraded();
    ExpectUpgradedBehaviour();
}

class IntermediateSchemaTest : public SiteSchemaUpgradeTest,
                               public ::testing::WithParamInterface<int> {};

TEST_P(IntermediateSchemaTest, GetsOnlyTheCommandKeyColumnFilledWithAKeyOfItsOwn) {
    const int connexionRows = GetParam();
    ASSERT_TRUE(OlderSiteSchema::Populate(site_, connexionRows));
    ASSERT_TRUE(site_.Exec("UPDATE SITES SET VERSION = ?", {"1.2.0.0"}));
    ASSERT_TRUE(OlderSiteSchema::MakeIntermediate(site_));

    EXPECT_EQ(Open(), 1);

    EXPECT_EQ(SiteCatalogueSnapshot::Take(site_.Connection()), newSchema_);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CONNEXION"), connexionRows);
    ExpectDrawnKeys(connexionRows);
    EXPECT_EQ(RowsWithVersion("1.2.0.0"), OlderSiteSchema::SitesRows);
}

INSTANTIATE_TEST_SUITE_P(ConnexionRows, IntermediateSchemaTest, ::testing::Values(0, 1, 2));

TEST_F(SiteSchemaUpgradeTest, CommandKeyAdditionStoppedBeforeItsFillingIsFinished) {
    ASSERT_TRUE(OlderSiteSchema::Populate(site_));
    ASSERT_TRUE(OlderSiteSchema::MakeIntermediate(site_));
    ASSERT_TRUE(site_.Exec(QStringLiteral("ALTER TABLE CONNEXION ADD CLE_QUORVANE VARCHAR(16) "
                                          "CHARACTER SET ASCII DEFAULT '%1'")
                               .arg(DefaultKey)));
    ASSERT_EQ(Count("SELECT COUNT(*) FROM CONNEXION WHERE CLE_QUORVANE IS NULL"), 1);

    EXPECT_EQ(Open(), 1);

    ExpectDrawnKeys(1);
    EXPECT_EQ(SiteCatalogueSnapshot::Take(site_.Connection()), newSchema_);
}

// A site of the current schema whose CONNEXION rows hold a key every installation knows (the
// published one, the column's own default when another machine made the database), or none,
// gets a key drawn for it at its open; a key of its own is kept.
struct StoredKeyCase {
    const char* name;
    const char* columnDefault; // the column's default, or nullptr to keep the schema's
    QVariant stored;           // what the rows hold before the open
    bool drawn;
};

class StoredKeyTest : public SiteSchemaUpgradeTest,
                      public ::testing::WithParamInterface<StoredKeyCase> {};

TEST_P(StoredKeyTest, DefaultOrMissingKeysAreReplacedByOneDrawnForTheSite) {
    const StoredKeyCase& c = GetParam();
    ASSERT_TRUE(OlderSiteSchema::Populate(site_, 2));
    if (c.columnDefault)
        ASSERT_TRUE(site_.Exec(QStringLiteral("ALTER TABLE CONNEXION ALTER CLE_QUORVANE SET "
                                              "DEFAULT '%1'")
                                   .arg(QLatin1String(c.columnDefault))))
            << site_.LastError().toStdString();
    ASSERT_TRUE(site_.Exec("UPDATE CONNEXION SET CLE_QUORVANE = ?", {c.stored}));

    EXPECT_EQ(Open(), 1);

    if (!c.drawn) {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM CONNEXION WHERE CLE_QUORVANE = ?", {c.stored}), 2);
        return;
    }
    ExpectDrawnKeys(2);
    // One key for the site, in every row, and not the one held before.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT CLE_QUORVANE) FROM CONNEXION"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CONNEXION WHERE CLE_QUORVANE = ?", {c.stored}), 0);
    // The next open keeps the drawn key.
    const QString drawn = site_.Scalar("SELECT CLE_QUORVANE FROM CONNEXION").toString();
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(site_.Scalar("SELECT CLE_QUORVANE FROM CONNEXION").toString(), drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StoredKeyTest,
    ::testing::Values(StoredKeyCase{"PublishedDefault", nullptr, DefaultKey, true},
                      StoredKeyCase{"None", nullptr, QVariant(), true},
                      StoredKeyCase{"OtherMachinesColumnDefault", "1357913579135791",
                                    QStringLiteral("1357913579135791"), true},
                      StoredKeyCase{"OwnKey", nullptr, QStringLiteral("1111222233334444"), false}),
    [](const ::testing::TestParamInfo<StoredKeyCase>& info) { return info.param.name; });

struct FreeNumbersCase {
    const char* name;
    std::vector<int> users; // the users besides 1, 2 and 3
    std::vector<int> removed;
    std::vector<int> expected; // successive creations after the upgrade
};

class FreeNumbersUpgradeTest : public SiteSchemaUpgradeTest,
                               public ::testing::WithParamInterface<FreeNumbersCase> {};

// A database of the previous release, complete but for the candidate free numbers, gets them
// with the procedure that reads them, and its creations give the numbers the walk gave.
TEST_P(FreeNumbersUpgradeTest, GetsTheCandidatesOfItsGaps) {
    const FreeNumbersCase& c = GetParam();
    ASSERT_TRUE(OlderSiteSchema::Populate(site_));
    ASSERT_TRUE(site_.Exec("UPDATE SITES SET VERSION = ?", {"1.3.0.0"}));
    ASSERT_TRUE(RemoveFreeNumbers(site_));
    for (const int user : c.users)
        ASSERT_TRUE(site_.Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (?, ?)",
                               {user, "U"}));
    for (const int user : c.removed)
        ASSERT_TRUE(site_.Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", {user}));
    // The candidates are a repair of their own: no supervision row appears with them.
    const int supervisionRows = Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP");

    EXPECT_EQ(Open(), 1);

    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_SUP"), supervisionRows);

    EXPECT_EQ(SiteCatalogueSnapshot::Take(site_.Connection()), newSchema_);
    ExpectFreeNumbersIndex();
    EXPECT_EQ(RowsWithVersion("1.3.0.0"), OlderSiteSchema::SitesRows);
    for (const int expected : c.expected)
        EXPECT_EQ(CreateUser(site_), expected);

    // A second open finds nothing to do and keeps the candidates as they are.
    const int candidates = Count("SELECT COUNT(*) FROM T_UTILISATEURS_LIBRES");
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_UTILISATEURS_LIBRES"), candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Users, FreeNumbersUpgradeTest,
    ::testing::Values(FreeNumbersCase{"Dense", {}, {}, {4, 5}},
                      FreeNumbersCase{"Gaps", {5, 6, 9}, {2}, {2, 4, 7, 8, 10}},
                      FreeNumbersCase{"FirstFree", {4}, {1, 3}, {1, 3, 5}},
                      FreeNumbersCase{"Empty", {}, {1, 2, 3}, {1, 2}},
                      FreeNumbersCase{"LastNumber", {2147483647}, {}, {4}}),
    [](const ::testing::TestParamInfo<FreeNumbersCase>& info) { return info.param.name; });

// Stopped right after step k: the file holds steps 0 to k, the next open does the rest.
class InterruptedUpgradeTest : public SiteSchemaUpgradeTest,
                               public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedUpgradeTest, NextOpenFinishesTheUpgrade) {
    const QList<SiteSchemaUpgrade::Step> steps = SiteSchemaUpgrade::Steps();
    const int last = GetParam();
    ASSERT_TRUE(OlderSiteSchema::Populate(site_));
    ASSERT_TRUE(MakeOldest(site_));
    {
        SiteSchemaUpgrade upgrade(site_.Connection(), SiteSchemaSettings::Defaults(),
                                  ProductVersion());
        for (int i = 0; i <= last; ++i)
            ASSERT_TRUE(upgrade.RunStep(steps[i]))
                << SiteSchemaUpgrade::StepName(steps[i]) << upgrade.LastError().toStdString();
    }

    EXPECT_EQ(Open(), 1);

    ExpectUpgraded();
    // Stopped between adding VERSION and writing it, the rows stay without a version: nothing
    // reads it, and a row the site dialog wrote looks the same.
    const bool stampLost = steps[last] == SiteSchemaUpgrade::Step::VersionColumn;
    EXPECT_EQ(RowsWithVersion(stampLost ? QVariant() : QVariant(ProductVersion())),
              OlderSiteSchema::SitesRows);
    ExpectUpgradedBehaviour();
}

INSTANTIATE_TEST_SUITE_P(AfterStep, InterruptedUpgradeTest,
                         ::testing::Range(0, int(SiteSchemaUpgrade::Steps().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(SiteSchemaUpgrade::StepName(
                                 SiteSchemaUpgrade::Steps()[info.param]));
                         });

TEST_F(SiteSchemaUpgradeTest, EarlierUpgradeStoppedAfterAddingVersionIsFinished) {
    // Earlier programs added VERSION first: such a file passed the version probe for ever
    // with its supervision and filter objects missing.
    ASSERT_TRUE(OlderSiteSchema::Populate(site_));
    ASSERT_TRUE(MakeOldest(site_));
    ASSERT_TRUE(site_.Exec("ALTER TABLE SITES ADD VERSION VARCHAR(32)"));
    ASSERT_TRUE(site_.Exec("UPDATE SITES SET VERSION = ?", {"0.9.0.0"}));

    EXPECT_EQ(Open(), 1);

    ExpectUpgraded();
    EXPECT_EQ(RowsWithVersion("0.9.0.0"), OlderSiteSchema::SitesRows);
    ExpectUpgradedBehaviour();
}

TEST_F(SiteSchemaUpgradeTest, FailedStepFailsTheOpenAndLeavesNoConnection) {
    ASSERT_TRUE(OlderSiteSchema::Populate(site_));
    ASSERT_TRUE(MakeOldest(site_));
    // A lock-out on SITES makes the last step fail.
    ASSERT_TRUE(site_.Exec("CREATE EXCEPTION E_VERROU 'verrou'"));
    ASSERT_TRUE(site_.Exec("CREATE TRIGGER SITES_VERROU FOR SITES BEFORE UPDATE AS "
                           "BEGIN EXCEPTION E_VERROU; END"));

    bool leftOpen = true;
    EXPECT_EQ(Open(&leftOpen), 0);
    EXPECT_FALSE(leftOpen);

    ASSERT_TRUE(site_.Exec("DROP TRIGGER SITES_VERROU"));
    EXPECT_EQ(Open(&leftOpen), 1);
    EXPECT_TRUE(leftOpen);
}

TEST(SiteSchemaUpgradeForeignTest, DatabaseWithoutSiteTablesIsRefusedUntouched) {
    // Neither the upgrade nor the command-key column reach a database that is not a site's.
    TempFirebirdDatabase foreign(QStringLiteral("S4242.FDB"));
    ASSERT_TRUE(foreign.IsCreated()) << foreign.Error().toStdString();
    ASSERT_TRUE(foreign.Execute(
        {"CREATE TABLE SITES (SITE VARCHAR(36))", "CREATE TABLE CONNEXION (RESEAU VARCHAR(1))"}));
    QSqlDatabase db = foreign.Open();
    const QStringList before = SiteCatalogueSnapshot::Take(db);
    db.close();

    bool leftOpen = true;
    EXPECT_EQ(OpenThroughModule(foreign.Folder() + '/', "S4242.FDB", &leftOpen), 0);
    EXPECT_FALSE(leftOpen);

    ASSERT_TRUE(db.open());
    EXPECT_EQ(SiteCatalogueSnapshot::Take(db), before);
}

} // namespace
} // namespace tess::test
