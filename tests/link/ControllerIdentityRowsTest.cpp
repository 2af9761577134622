// Loading controller identities from the site tables, on a real Firebird database holding the
// three tables as the site schema declares the columns read here.
#include "common/link/ControllerIdentityRows.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tess;
using tess::test::TempFirebirdDatabase;

namespace {

// Every test gets a fresh fixture and so its own database. The rows are chosen so that controllers
// 2, 3 and 5 each lack one different thing, which ties a wrong result to one rule.
class ControllerIdentityRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(database_.IsCreated()) << database_.Error().toStdString();
        // The inserts lean on the column defaults: controller 1 names only its number, address and
        // key in IDENTIFICATION, so its port 1025, codes, reference and version come from the
        // table definition. Changing a default here changes the values the tests expect.
        ASSERT_TRUE(database_.Execute({
            "CREATE TABLE CENTRALES (CONFIG_NUM INTEGER NOT NULL PRIMARY KEY,"
            " CONFIG_REF VARCHAR(8) CHARACTER SET ASCII DEFAULT '6150',"
            " CONFIG_VERSION VARCHAR(7) CHARACTER SET ASCII DEFAULT '100.000',"
            " CONFIG_COD_DIST VARCHAR(6) CHARACTER SET ASCII DEFAULT '596302',"
            " RES_ADR_IP VARCHAR(15) CHARACTER SET ASCII,"
            " RES_PORT VARCHAR(5) CHARACTER SET ASCII DEFAULT '1025',"
            " SEC_ENCRYPT VARCHAR(32) CHARACTER SET ASCII DEFAULT 'Harbinger 596302',"
            " REGL_LIBELLE VARCHAR(16) CHARACTER SET ASCII DEFAULT 'Tessaline')",
            "CREATE TABLE CONNEXION (DEMARRAGE VARCHAR(1) CHARACTER SET ASCII DEFAULT 'N',"
            " CENT_TCP_IP VARCHAR(10) CHARACTER SET ASCII DEFAULT 'NNNNNNNNNN')",
            "CREATE TABLE IDENTIFICATION (NUM_CENT SMALLINT NOT NULL PRIMARY KEY,"
            " COD_DISTANT VARCHAR(6) CHARACTER SET ASCII DEFAULT '596302',"
            " COD_UTIL VARCHAR(6) CHARACTER SET ASCII DEFAULT '803417',"
            " REFERENCE VARCHAR(8) CHARACTER SET ASCII DEFAULT '6150',"
            " VERSION_ VARCHAR(7) CHARACTER SET ASCII DEFAULT '100.000',"
            " PORT INTEGER DEFAULT 1025,"
            " ADRESSE_IP VARCHAR(32) CHARACTER SET ASCII,"
            " ENCRYPT VARCHAR(32) CHARACTER SET ASCII DEFAULT 'Harbinger 596302')",
            // Controllers 1, 2, 3 and 12 (out of range) in the site.
            "INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, RES_ADR_IP) VALUES (1, 'Hall', "
            "'10.0.0.1')",
            "INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, RES_PORT, SEC_ENCRYPT)"
            " VALUES (2, 'Parking', 'abc', '')",
            "INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (3, 'Stock')",
            "INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (12, 'Ghost')",
            // Controller 1 complete, 2 without port, 3 without address; 5 not in the site.
            "INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP, ENCRYPT) VALUES (1, '127.0.0.1', "
            "'k1')",
            "INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP, PORT) VALUES (2, '127.0.0.1', 0)",
            "INSERT INTO IDENTIFICATION (NUM_CENT) VALUES (3)",
            "INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) VALUES (5, '127.0.0.1')",
        })) << database_.Error().toStdString();
        // Opened only after the schema and rows have been created, so the tests' connection starts
        // on the finished tables.
        db_ = database_.Open();
        ASSERT_TRUE(db_.isOpen());
    }

    // Leaves exactly one row in CONNEXION, which SetUp creates empty. A failing ASSERT in here
    // ends only this helper, not the test that called it, though the test is still marked as
    // failed.
    void SetConnexion(const QString& demarrage, const QString& letters) {
        QSqlQuery query(db_);
        // Without this, the second case of a loop would add a row beside the first one, and which
        // row the loader sees would be open.
        ASSERT_TRUE(query.exec("DELETE FROM CONNEXION"));
        ASSERT_TRUE(query.prepare("INSERT INTO CONNEXION (DEMARRAGE, CENT_TCP_IP) VALUES (?, ?)"));
        query.addBindValue(demarrage);
        query.addBindValue(letters);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // Members are destroyed in reverse order, so db_ lets go of its connection handle before
    // database_ is torn down. Keep database_ declared first.
    TempFirebirdDatabase database_;
    QSqlDatabase db_;
    TControllerIdentities ids_;
};

TEST_F(ControllerIdentityRowsTest, TargetsKeepOnlyCompleteControllersLetThroughByConnexion) {
    // The letter at position n belongs to controller n, and the flag before the letters switches
    // the whole update on or off. In the last row the letters cannot be used as a filter, so
    // controller 5 has to be kept out by its absence from CENTRALES alone.
    const struct {
        const char* demarrage;
        const char* letters;
        bool connexionOk;
        bool firstPresent;
    } cases[] = {
        {"O", "OOOONNNNNN", true, true},  // 2 and 3 incomplete, 5 not in the site
        {"O", "NOOONNNNNN", true, false}, // 1 switched off by its letter
        {"N", "OOOOOOOOOO", true, false}, // live update off
        {"O", "OOO", false, true},        // too short: a failed read, the rest still runs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        SetConnexion(c.demarrage, c.letters);
        // Index 8 is controller 9, which no table mentions, so only a reset inside LoadTargets can
        // clear it. The loop below catches it if it stays.
        ids_[8].present = true; // stale state from an earlier load must go
        const auto result = ControllerIdentityRows::LoadTargets(db_, ids_);
        EXPECT_TRUE(result.centralesOk);
        EXPECT_TRUE(result.identificationOk);
        EXPECT_EQ(result.connexionOk, c.connexionOk);
        // The previous case leaves controller 1 absent, so in the last case it has to be set
        // present again and cannot just be left over.
        EXPECT_EQ(ids_[0].present, c.firstPresent);
        for (int i = 1; i < MaxControllers; ++i)
            EXPECT_FALSE(ids_[static_cast<size_t>(i)].present) << "controller " << i + 1;
    }
    // These checks see the result of the last case, so they also show that the fields are filled
    // when the CONNEXION read has failed.
    const TControllerIdentity& first = ids_[0];
    EXPECT_EQ(first.REGL_LIBELLE, "Hall");
    EXPECT_EQ(first.COD_DISTANT, "596302");
    EXPECT_EQ(first.COD_UTIL, "803417");
    EXPECT_EQ(first.REFERENCE, "6150");
    EXPECT_EQ(first.VERSION_, "100.000");
    EXPECT_EQ(first.ADRESSE_IP, "127.0.0.1");
    EXPECT_EQ(first.PORT, 1025);
    EXPECT_EQ(first.ENCRYPT, "k1");
}

TEST_F(ControllerIdentityRowsTest, MissingTableIsReportedAndTheOtherReadsStillRun) {
    // Here the query itself cannot run, whereas the three-letter case above reads a row and
    // rejects its content. Both must end with connexionOk false and no filtering by letter.
    ASSERT_TRUE(database_.Execute({"DROP TABLE CONNEXION"}));
    const auto result = ControllerIdentityRows::LoadTargets(db_, ids_);
    EXPECT_FALSE(result.connexionOk);
    EXPECT_TRUE(result.centralesOk);
    EXPECT_TRUE(result.identificationOk);
    EXPECT_TRUE(ids_[0].present);
    // The key k1 is stored only in IDENTIFICATION, so finding it proves that table was still read.
    EXPECT_EQ(ids_[0].ENCRYPT, "k1");
}

TEST_F(ControllerIdentityRowsTest, TransferIdentitiesComeFromCentralesWithTheOperatorCode) {
    // The result is true although CENTRALES also holds controller 12, so a number out of range
    // does not make the load fail.
    ASSERT_TRUE(ControllerIdentityRows::LoadFromCentrales(db_, "424242", ids_));
    EXPECT_TRUE(ids_[0].present);
    // Controllers 2 and 3 count as present here, although LoadTargets turns them down for a
    // missing port and a missing address. A row in CENTRALES is enough for this load.
    EXPECT_TRUE(ids_[1].present);
    EXPECT_TRUE(ids_[2].present);
    EXPECT_FALSE(ids_[3].present);
    // CENTRALES has no operator code column, so the code passed in is used, not the 803417 from
    // IDENTIFICATION.
    EXPECT_EQ(ids_[0].COD_UTIL, "424242");
    EXPECT_EQ(ids_[0].ADRESSE_IP, "10.0.0.1");
    // RES_PORT is a text column, so its default '1025' has to be converted to a number on the way
    // in.
    EXPECT_EQ(ids_[0].PORT, 1025);
    EXPECT_EQ(ids_[0].ENCRYPT, "Harbinger 596302");
    EXPECT_EQ(ids_[1].REGL_LIBELLE, "Parking");
    EXPECT_EQ(ids_[1].PORT, 0); // "abc" is no number
    // The insert names SEC_ENCRYPT explicitly, so the column default does not apply, and the
    // loader passes the empty text on without putting a default in its place.
    EXPECT_TRUE(ids_[1].ENCRYPT.isEmpty());
}

} // namespace
