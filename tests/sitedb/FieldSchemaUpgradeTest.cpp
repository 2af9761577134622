// The open of site databases that earlier releases left in the field, built without the
// program's own creation script: each gets exactly the steps its schema lacks, catalogue and
// rows compared before and after, and nothing more at the next open.
#include "common/VersionInfo.h"
#include "tests/sitedb/FieldSiteDatabase.h"
#include "tests/sitedb/OlderSiteSchema.h"
#include "tests/sitedb/SiteCatalogueSnapshot.h"
#include "tests/sitedb/SiteRowsSnapshot.h"
#include "tests/sitedb/UpgradeTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "workstation/sitedb/SiteSchema.h"
#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace tess::test {
namespace {

using Kind = FieldSiteDatabase::Kind;

QString Number(int n) {
    return QString::number(n);
}

QStringList Sorted(QStringList lines) {
    lines.sort();
    return lines;
}

// Two sorted line lists, told apart by the lines only one of them has.
void ExpectSameLines(const QStringList& actual, const QStringList& expected) {
    QStringList extra;
    QStringList missing;
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::back_inserter(missing));
    EXPECT_TRUE(extra.isEmpty() && missing.isEmpty())
        << "unexpected:\n  " << extra.join("\n  ").toStdString() << "\nmissing:\n  "
        << missing.join("\n  ").toStdString();
}

class FieldSchemaUpgradeTest : public ::testing::TestWithParam<Kind> {
protected:
    static void SetUpTestSuite() { newSchema_ = SiteCatalogueSnapshot::NewDatabase(); }

    void SetUp() override {
        ASSERT_TRUE(site_.Build()) << site_.Error().toStdString();
        ASSERT_FALSE(ProductVersion().isEmpty());
    }

    static QString ProductVersion() {
        return GetVersionInfoValue(QStringLiteral("ProductVersion"));
    }

    // The open goes through a connection of its own while the fixture's is closed.
    int Open() {
        site_.Connection().close();
        const int result =
            UpgradeTestSupport::OpenThroughModule(site_.Location(), site_.FileName());
        EXPECT_TRUE(site_.Connection().open());
        return result;
    }

    QStringList Catalogue() { return Sorted(SiteCatalogueSnapshot::Take(site_.Connection())); }
    QStringList Rows() { return SiteRowsSnapshot::Take(site_.Connection()); }

    // The catalogue after the first open: the objects the kind lacks, as a new database has
    // them, and the user creation procedure that reads the candidates.
    static QStringList ExpectedCatalogue(Kind kind, const QStringList& before) {
        const QString procedure = QStringLiteral("SP_CREE_UTILISATEUR");
        // The lookup indexes (event history, user details, identifiers) are new to every kind.
        QStringList added = FieldSiteDatabase::FreeNumberObjects()
                            << procedure << QStringLiteral("IX_EVENEMENTS_ID_DESC")
                            << QStringLiteral("IX_INFOS_UTILISATEURS_UTI")
                            << QStringLiteral("IX_BADGES_UTI");
        if (kind == Kind::Old)
            added << OlderSiteSchema::UpgradeObjects();
        QStringList lines = SiteCatalogueSnapshot::Without(before, {procedure}) +
                            SiteCatalogueSnapshot::Only(newSchema_, added);
        if (kind != Kind::Scripted)
            lines << SiteCatalogueSnapshot::Column(newSchema_, "CONNEXION", "CLE_QUORVANE");
        if (kind == Kind::Old)
            lines << SiteCatalogueSnapshot::Column(newSchema_, "SITES", "VERSION");
        return Sorted(lines);
    }

    // The command key the upgrade drew for the site, the scripted kind's default replaced too:
    // 16 digits, never the published default.
    QString DrawnKey() {
        QSqlQuery query(site_.Connection());
        EXPECT_TRUE(query.exec("SELECT CLE_QUORVANE FROM CONNEXION") && query.next());
        const QString key = query.value(0).toString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{16}$")).match(key).hasMatch())
            << key.toStdString();
        EXPECT_NE(key, QLatin1String(SiteSchemaSettings::DefaultCommandKey));
        return key;
    }

    // The rows after the first open: every row kept as it was, the new columns filled (the
    // command key as drawn, also where the scripted kind held the default), the supervision rows of
    // the old kind, and the candidate free numbers.
    static QStringList ExpectedRows(Kind kind, QStringList lines, const QString& drawnKey) {
        using Row = SiteRowsSnapshot;
        lines = kind == Kind::Scripted
                    ? Row::WithValue(lines, "CONNEXION", "CLE_QUORVANE", drawnKey)
                    : Row::WithColumn(lines, "CONNEXION", "CLE_QUORVANE", drawnKey);
        if (kind == Kind::Old) {
            lines = Row::WithColumn(lines, "SITES", "VERSION", ProductVersion());
            for (const int user : FieldSiteDatabase::Users())
                lines << Row::Line("T_UTILISATEURS_SUP", {{"UTI_ID", Number(user)}});
            for (const int reader : FieldSiteDatabase::Readers())
                lines << Row::Line("T_LECTEURS_SUP", {{"NUM_LECT", Number(reader)}})
                      << Row::Line("T_MODULES_SUP",
                                   {{"TYPE_MOD", "3"}, {"MOD_ID", Number(reader)}});
            for (const int controller : FieldSiteDatabase::Controllers())
                lines << Row::Line("T_MODULES_SUP",
                                   {{"TYPE_MOD", "0"}, {"MOD_ID", Number(controller)}});
            lines << "SEQUENCE GEN_FILTRES_ID=0";
        }
        // Users 1, 2, 3, 5, 6 and 9: number 1 and the free number after each run of users.
        for (const int candidate : {1, 4, 7, 10})
            lines << Row::Line("T_UTILISATEURS_LIBRES", {{"UTI_ID", Number(candidate)}});
        return Sorted(lines);
    }

    // The numbers SP_CREE_UTILISATEUR gives to four creations, each committed, or all four in
    // one transaction undone at the end.
    QList<int> CreateUsers(bool undo = false) {
        QSqlDatabase& db = site_.Connection();
        QList<int> numbers;
        if (undo)
            EXPECT_TRUE(db.transaction());
        for (int i = 0; i < 4; ++i)
            numbers << (undo ? UpgradeTestSupport::CallUserCreation(db)
                             : UpgradeTestSupport::CreateUser(db));
        if (undo)
            EXPECT_TRUE(db.rollback());
        return numbers;
    }

    // What the first transaction of the candidates' repair commits: table, index, trigger.
    bool CreateFreeNumberObjects() {
        for (const QString& object : FieldSiteDatabase::FreeNumberObjects())
            for (const SiteSchemaStatement& statement :
                 SiteSchema::StatementsFor(object, SiteSchemaSettings::Defaults())) {
                if (!statement.values.isEmpty())
                    continue;
                QSqlQuery query(site_.Connection());
                if (!query.exec(statement.sql)) {
                    ADD_FAILURE() << query.lastError().text().toStdString();
                    return false;
                }
            }
        return true;
    }

    QStringList Procedure() {
        return SiteCatalogueSnapshot::Only(Catalogue(), {"SP_CREE_UTILISATEUR"});
    }

    FieldSiteDatabase site_{GetParam()};
    static QStringList newSchema_;
};

QStringList FieldSchemaUpgradeTest::newSchema_;

TEST_P(FieldSchemaUpgradeTest, FirstOpenAddsExactlyWhatTheSchemaLacks) {
    const QStringList catalogue = Catalogue();
    const QStringList rows = Rows();

    ASSERT_EQ(Open(), 1);

    ExpectSameLines(Catalogue(), ExpectedCatalogue(GetParam(), catalogue));
    ExpectSameLines(Rows(), ExpectedRows(GetParam(), rows, DrawnKey()));
    // A database made by a creation script keeps its default user without a supervision row;
    // the old one gets one row per user from the upgrade.
    QSqlQuery user1(site_.Connection());
    ASSERT_TRUE(user1.exec("SELECT COUNT(*) FROM T_UTILISATEURS_SUP WHERE UTI_ID = 1") &&
                user1.next());
    EXPECT_EQ(user1.value(0).toInt(), GetParam() == Kind::Old ? 1 : 0);
}

TEST_P(FieldSchemaUpgradeTest, SecondOpenChangesNothingAndCreationGivesTheSameNumbers) {
    // The numbers the database's own procedure gives, undone.
    const QList<int> walked = CreateUsers(true);
    ASSERT_EQ(walked, QList<int>({4, 7, 8, 10}));

    ASSERT_EQ(Open(), 1);
    const QStringList catalogue = Catalogue();
    const QStringList rows = Rows();
    ASSERT_EQ(Open(), 1);
    ExpectSameLines(Catalogue(), catalogue);
    ExpectSameLines(Rows(), rows);

    EXPECT_EQ(CreateUsers(), walked);
}

TEST_P(FieldSchemaUpgradeTest, CandidatesStoppedAfterTheirObjectsAreFinishedByTheNextOpen) {
    const QStringList catalogue = Catalogue();
    const QStringList rows = Rows();
    ASSERT_TRUE(CreateFreeNumberObjects());

    ASSERT_EQ(Open(), 1);

    ExpectSameLines(Catalogue(), ExpectedCatalogue(GetParam(), catalogue));
    ExpectSameLines(Rows(), ExpectedRows(GetParam(), rows, DrawnKey()));
    EXPECT_EQ(CreateUsers(), QList<int>({4, 7, 8, 10}));
}

TEST_P(FieldSchemaUpgradeTest, FailedFillKeepsTheEarlierProcedure) {
    const QStringList catalogue = Catalogue();
    const QStringList rows = Rows();
    const QStringList walking = Procedure();
    ASSERT_TRUE(CreateFreeNumberObjects());
    // A lock-out on the candidates makes the fill fail after the procedure was replaced in the
    // same transaction.
    for (const char* sql :
         {"CREATE EXCEPTION E_VERROU 'verrou'",
          "CREATE TRIGGER LIBRES_VERROU FOR T_UTILISATEURS_LIBRES BEFORE INSERT AS "
          "BEGIN EXCEPTION E_VERROU; END"}) {
        QSqlQuery query(site_.Connection());
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Procedure(), walking);

    for (const char* sql : {"DROP TRIGGER LIBRES_VERROU", "DROP EXCEPTION E_VERROU"}) {
        QSqlQuery query(site_.Connection());
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    // Meanwhile the earlier procedure goes on giving the right numbers.
    EXPECT_EQ(CreateUsers(true), QList<int>({4, 7, 8, 10}));
    ASSERT_EQ(Open(), 1);
    ExpectSameLines(Catalogue(), ExpectedCatalogue(GetParam(), catalogue));
    ExpectSameLines(Rows(), ExpectedRows(GetParam(), rows, DrawnKey()));
}

INSTANTIATE_TEST_SUITE_P(Schemas, FieldSchemaUpgradeTest,
                         ::testing::Values(Kind::Scripted, Kind::Intermediate, Kind::Old),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             switch (info.param) {
                             case Kind::Scripted:
                                 return "Scripted";
                             case Kind::Intermediate:
                                 return "Intermediate";
                             case Kind::Old:
                                 return "Old";
                             }
                             return "?";
                         });

} // namespace
} // namespace tess::test
