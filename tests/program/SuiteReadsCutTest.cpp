// The suite's reads of rows, each cut short mid-way on a real database: the column a read takes
// is made a computed one that divides by zero at one row, which fails that row's fetch as a lost
// attachment or a server gone mid-read does, after the rows before it were read. Every read
// reports the failure to its step (false, a failure code, an exception); none hands on the rows
// read so far as if they were all. A step that writes what it read is cut so that its writes
// still go through (a column it does not write, a view whose triggers write the table): its
// failure is then the read's own, not that of a write to a computed column.
#include "centralisation/MonitoredControllerTable.h"
#include "common/firebird/CentralisationSettingsStore.h"
#include "common/link/ControllerIdentityRows.h"
#include "common/records/TRecordRowSet.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/ColumnReadCut.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/core/TEvenements.h"
#include "workstation/core/TEvenementsPerso.h"
#include "workstation/events/LiveEventPoll.h"
#include "workstation/import/ImportStatements.h"
#include "workstation/link/ConnectionSettings.h"
#include "workstation/link/IdentificationRows.h"
#include "workstation/operators/ApplicationStatement.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/SiteSelectionList.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <functional>

namespace tess::test {
namespace {

// Two databases serve the reads: the application's, from the base class, and a site database made
// anew in SetUp. The helpers that cut a read are static and take the connection, so they work on
// either one.
class SuiteReadsCutTest : public ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before its database is used.
        if (HasFatalFailure())
            return;
        Connect();
        ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
        // Three controllers let a cut at number 2 fall in the middle: row 1 can be read before the
        // failure and row 3 is still to come.
        for (int n = 1; n <= 3; ++n) {
            ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (?, ?)",
                                   {n, QStringLiteral("Centrale %1").arg(n)}))
                << site_.LastError().toStdString();
            // Matched on NUM_CENT, the statement gives the controller its address whether or not a
            // row for it exists already.
            ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                                   "VALUES (?, '127.0.0.1') MATCHING (NUM_CENT)",
                                   {n}))
                << site_.LastError().toStdString();
        }
    }

    // Makes reads of one column fail where `condition` holds. ASSERT leaves this helper alone, not
    // its caller, so the caller has to ask HasFatalFailure() afterwards.
    static void Cut(QSqlDatabase db, const QString& table, const QString& column,
                    const QString& key, const QString& condition, const QString& type) {
        const QString refused = CutColumnRead(db, table, column, key, condition, type);
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    }

    // Runs the statements in order and stops at the first one refused, since the later ones build
    // on it. A refusal is a fatal failure that the caller still has to look for.
    static void Run(QSqlDatabase db, const QStringList& statements) {
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql))
                << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
    }

    // A read of every column of `table` (`SELECT *`) fails at the row where `condition` holds:
    // a computed column of its own, which no write names, divides by zero there.
    static void CutEveryColumnRead(QSqlDatabase db, const QString& table, const QString& key,
                                   const QString& condition) {
        // The zero is the key minus itself: with key GROUP_ID and condition GROUP_ID = 2, a row of
        // group 2 computes 1 / (2 - 2) and fails, while one of group 1 gives 0. The key must not
        // be null in the row to fail, as null minus null is null and the division then gives null
        // without an error.
        Run(db, {QString("ALTER TABLE %1 ADD TEST_CUT COMPUTED BY (IIF(%2, 1 / (%3 - %3), 0))")
                     .arg(table, condition, key)});
    }

    // The columns of IDENTIFICATION as the site's schema makes them.
    static QString IdentificationColumns() {
        // Used both for the copy and for the table made again after it. The rows move between them
        // with SELECT *, which pairs columns by position, so one list keeps the two in the same
        // order.
        return "NUM_CENT SMALLINT NOT NULL PRIMARY KEY, COD_DISTANT VARCHAR(6) CHARACTER SET "
               "ASCII, COD_UTIL VARCHAR(6) CHARACTER SET ASCII, REFERENCE VARCHAR(8) CHARACTER "
               "SET ASCII, VERSION_ VARCHAR(7) CHARACTER SET ASCII, PORT INTEGER, ADRESSE_IP "
               "VARCHAR(32) CHARACTER SET ASCII, ENCRYPT VARCHAR(32) CHARACTER SET ASCII, "
               "CHOIX_RESEAU VARCHAR(4) CHARACTER SET ASCII, PORT_LAN INTEGER, ADRESSE_LAN "
               "VARCHAR(32) CHARACTER SET ASCII, PORT_WAN INTEGER, ADRESSE_WAN VARCHAR(32) "
               "CHARACTER SET ASCII, PORT_GPRS INTEGER, ADRESSE_GPRS VARCHAR(32) CHARACTER SET "
               "ASCII";
    }

    // IDENTIFICATION made a view over a copy of its rows whose ADRESSE_IP divides by zero at
    // controller 2, a trigger writing each update through to the copy: a read fails there,
    // an update of the rows read before it goes through.
    static void CutIdentificationBehindAView(QSqlDatabase db) {
        // The order matters: the rows are copied before the table is dropped, and the drop frees
        // the name for the view. Controller 2 takes the failing branch, cast to VARCHAR(32) to
        // agree with the column; controllers 1 and 3 show their stored address. The trigger finds
        // the row by OLD.NUM_CENT and leaves NUM_CENT itself unwritten. A column added to the
        // table has to be added to the view and the trigger as well.
        Run(db,
            {"CREATE TABLE TEST_IDENTIFICATION (" + IdentificationColumns() + ")",
             "INSERT INTO TEST_IDENTIFICATION SELECT * FROM IDENTIFICATION",
             "DROP TABLE IDENTIFICATION",
             "CREATE VIEW IDENTIFICATION AS SELECT NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, "
             "VERSION_, PORT, IIF(NUM_CENT = 2, CAST(1 / (NUM_CENT - NUM_CENT) AS VARCHAR(32)), "
             "ADRESSE_IP) AS ADRESSE_IP, ENCRYPT, CHOIX_RESEAU, PORT_LAN, ADRESSE_LAN, PORT_WAN, "
             "ADRESSE_WAN, PORT_GPRS, ADRESSE_GPRS FROM TEST_IDENTIFICATION",
             "CREATE TRIGGER TEST_IDENTIFICATION_BU FOR IDENTIFICATION BEFORE UPDATE AS BEGIN "
             "UPDATE TEST_IDENTIFICATION SET COD_DISTANT = NEW.COD_DISTANT, COD_UTIL = "
             "NEW.COD_UTIL, REFERENCE = NEW.REFERENCE, VERSION_ = NEW.VERSION_, PORT = NEW.PORT, "
             "ADRESSE_IP = NEW.ADRESSE_IP, ENCRYPT = NEW.ENCRYPT, CHOIX_RESEAU = "
             "NEW.CHOIX_RESEAU, PORT_LAN = NEW.PORT_LAN, ADRESSE_LAN = NEW.ADRESSE_LAN, PORT_WAN "
             "= NEW.PORT_WAN, ADRESSE_WAN = NEW.ADRESSE_WAN, PORT_GPRS = NEW.PORT_GPRS, "
             "ADRESSE_GPRS = NEW.ADRESSE_GPRS WHERE NUM_CENT = OLD.NUM_CENT; END"});
    }
    static void RestoreIdentification(QSqlDatabase db) {
        // Undoes the view from the outside in: trigger and view go first to free the name, and the
        // copy goes last because the new table takes its rows from it. Updates written through the
        // view are therefore kept.
        Run(db, {"DROP TRIGGER TEST_IDENTIFICATION_BU", "DROP VIEW IDENTIFICATION",
                 "CREATE TABLE IDENTIFICATION (" + IdentificationColumns() + ")",
                 "INSERT INTO IDENTIFICATION SELECT * FROM TEST_IDENTIFICATION",
                 "DROP TABLE TEST_IDENTIFICATION"});
    }

    TempSiteDatabase site_;
};

// Runs each read twice, before and after its cut, against the same data. The rows added first give
// the cuts something to fail on: operator 3 for the operators, the events 101 and 102 of operator
// 2 for the personal settings, site A for the sites.
TEST_F(SuiteReadsCutTest, EveryReadCutShortReportsItsFailure) {
    QSqlDatabase site = site_.Connection();
    QSqlDatabase application = app_->cnxApplication();
    AddOperator(2, "Second", 3);
    AddOperator(3, "Third", 3);
    const qint32 siteA = AddSite("A", "A.FDB");
    AddSite("B", "B.FDB");
    Exec("INSERT INTO TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR, OPR_LIB_SON) VALUES "
         "(2, 101, 1, 'a.wav')",
         {});
    Exec("INSERT INTO TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR, OPR_LIB_SON) VALUES "
         "(2, 102, 1, 'b.wav')",
         {});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(site_.Exec("INSERT INTO T_EVENEMENTS_EVEN (EVEN_JXR, EVEN_COD_SITE, "
                               "EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION) "
                               "VALUES (1, '7777', 1, 'Porte', 10, 'ouverte')"))
            << site_.LastError().toStdString();
    ASSERT_TRUE(site_.Exec("INSERT INTO CONNEXION (RESEAU) VALUES ('T')"))
        << site_.LastError().toStdString();
    // Counts on the three inserts taking consecutive numbers: if the smallest is 1, the cut falls
    // on 2, with one event on each side.
    const qint64 secondEvent =
        site_.Scalar("SELECT MIN(EVEN_ID) FROM T_EVENEMENTS_EVEN").toLongLong() + 1;

    // Each cut, then the reads it must fail: each says whether the read reported its failure,
    // and what it gave.
    struct Read {
        const char* name;
        // True means that the read told of its failure, so the same function must give false
        // before the cut and true after it. `gave` only serves the message of a failed check.
        std::function<bool(std::string& gave)> reportsFailure;
    };
    // One cut with the reads that meet it. Without an `uncut` the damage stays in the database for
    // the rest of the test, so a later case must not need that column whole.
    struct Case {
        const char* name;
        std::function<void()> cut;
        std::vector<Read> reads;
        // What undoes the cut for the cases after it; nothing when they bear it.
        std::function<void()> uncut = {};
    };
    // For reads that report by exception. Whatever the read returns is dropped, and something
    // thrown that is not a std::exception passes through and fails the test.
    const auto throws = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const std::exception&) {
            return true;
        }
        return false;
    };
    // The order of the cases counts. The two that undo their cut come first, while IDENTIFICATION
    // and GROUP_RIGHTS are still whole: the view's set-up copies every column of IDENTIFICATION,
    // which would itself fail once ADRESSE_IP divides by zero. The later cuts of these two tables
    // are left standing.
    const std::vector<Case> cases = {
        // Reads that write back what they read: cut so that their writes still go through.
        {"IDENTIFICATION behind a view",
         [&] { CutIdentificationBehindAView(site); },
         {
             {"IdentificationRows::Synchronise",
              [&](std::string& gave) {
                  TControllerIdentities identities{};
                  // Before the cut this call really merges and writes. After it, the view still
                  // lets updates through, so a false result comes from the read.
                  const bool merged = IdentificationRows::Synchronise(site, identities);
                  gave = merged ? "merged and written" : "refused";
                  return !merged;
              }},
         },
         [&] { RestoreIdentification(site); }},
        {"GROUP_RIGHTS, every column",
         [&] { CutEveryColumnRead(application, "GROUP_RIGHTS", "GROUP_ID", "GROUP_ID = 2"); },
         {
             {"TdmApplication::SyncGroupRights",
              [&](std::string&) { return throws([&] { app_->SyncGroupRights(); }); }},
         },
         [&] { Run(application, {"ALTER TABLE GROUP_RIGHTS DROP TEST_CUT"}); }},
        {"IDENTIFICATION",
         [&] {
             // Here the column itself becomes the failing one, which is enough for reads that
             // write nothing back. It is not undone, so the cases below run with the addresses of
             // IDENTIFICATION still cut.
             Cut(site, "IDENTIFICATION", "ADRESSE_IP", "NUM_CENT", "NUM_CENT = 2", "VARCHAR(32)");
         },
         {
             {"MonitoredControllerTable::ReadIdentificationAddresses",
              [&](std::string&) {
                  return throws(
                      [&] { MonitoredControllerTable::ReadIdentificationAddresses(site); });
              }},
             {"IdentificationRows::LoadIdentities",
              [&](std::string&) {
                  TControllerIdentities identities{};
                  return !IdentificationRows::LoadIdentities(site, identities);
              }},
             {"ControllerIdentityRows::LoadTargets",
              [&](std::string&) {
                  // Looks at the flag for IDENTIFICATION alone; the CENTRALES case asks the same
                  // function for its other flag.
                  TControllerIdentities identities{};
                  return !ControllerIdentityRows::LoadTargets(site, identities).identificationOk;
              }},
             {"TRecordRowSet::Read",
              [&](std::string&) {
                  return throws([&] {
                      TRecordRowSet::Read(site, "SELECT NUM_CENT, ADRESSE_IP FROM IDENTIFICATION",
                                          {}, 0);
                  });
              }},
             {"SiteOperationSupport::Select",
              [&](std::string&) {
                  // The callback accepts every row, and the uncut pass shows that this ends in
                  // Success. Any other result after the cut therefore comes from the fetch.
                  QSqlQuery query(site);
                  return SiteOperationSupport::Select(
                             query, "SELECT NUM_CENT, ADRESSE_IP FROM IDENTIFICATION", {},
                             [](const QSqlQuery&) { return true; }) !=
                         SiteOperationSupport::Success;
              }},
             {"ImportStatements::Select",
              [&](std::string&) {
                  ImportStatements statements(site, ImportStatements::Mode::Joined);
                  return !statements.Select("SELECT NUM_CENT, ADRESSE_IP FROM IDENTIFICATION", {},
                                            [](const QVariantList&) { return true; });
              }},
         }},
        {"CENTRALES",
         [&] {
             Cut(site, "CENTRALES", "REGL_LIBELLE", "CONFIG_NUM", "CONFIG_NUM = 2", "VARCHAR(16)");
         },
         {
             {"CentralisationSettingsStore::LoadControllers",
              [&](std::string& gave) {
                  CentralisationSettingsStore::Controllers controllers;
                  const bool read = CentralisationSettingsStore(site).LoadControllers(controllers);
                  gave = controllers[0].present ? "controller 1 as present" : "none";
                  // Controller 1, at index 0, is read before the row that fails. Returning false
                  // is not enough: the controller must not be left marked as present either.
                  return !read && !controllers[0].present;
              }},
             {"ControllerIdentityRows::LoadTargets",
              [&](std::string&) {
                  // IDENTIFICATION is still cut at this point, so the uncut pass also proves that
                  // a failure there does not clear centralesOk.
                  TControllerIdentities identities{};
                  return !ControllerIdentityRows::LoadTargets(site, identities).centralesOk;
              }},
         }},
        // Its one row: a fetch that failed is no row missing.
        {"CONNEXION",
         [&] {
             // The key is an expression this time, the length of the one-letter value, which is 1
             // for 'T'. The condition 1 = 1 holds for any row, so the single row fails.
             Cut(site, "CONNEXION", "RESEAU", "CHAR_LENGTH(TEST_RESEAU)", "1 = 1", "VARCHAR(1)");
         },
         {
             {"ConnectionSettings::Load",
              [&](std::string& gave) {
                  ConnectionSettings settings;
                  bool found = false;
                  const bool read = settings.Load(site, found);
                  gave = found ? "found" : "no row";
                  // The verdict rests on the return value, not on `found`: a table with no row
                  // would leave `found` false too, and that is no failure.
                  return !read;
              }},
         }},
        {"T_EVENEMENTS_EVEN",
         [&] {
             Cut(site, "T_EVENEMENTS_EVEN", "EVEN_LIBELLE", "EVEN_ID",
                 QString("EVEN_ID = %1").arg(secondEvent), "VARCHAR(32)");
         },
         {
             {"LiveEventPoll::ReadRows",
              [&](std::string& gave) {
                  std::vector<LiveEventPoll::Row> rows;
                  QString error;
                  const bool read =
                      LiveEventPoll(site).ReadRows(0, SiteOperator{1, -1}, rows, error);
                  gave =
                      std::to_string(rows.size()) + " rows, error \"" + error.toStdString() + "\"";
                  // Three things are asked at once: a false result, no rows handed on although the
                  // first event could be read, and an error text that is not empty.
                  return !read && rows.empty() && !error.isEmpty();
              }},
         }},
        {"T_EVENEMENTS_LIB",
         [&] {
             // The test adds no row to this table, so one numbered 110 has to be there from the
             // set-up; without it the cut would fail nothing.
             Cut(application, "T_EVENEMENTS_LIB", "LIB_NOM_EV", "LIB_EV_ID", "LIB_EV_ID = 110",
                 "VARCHAR(64)");
         },
         {
             {"TEvenements", [&](std::string&) { return throws([&] { TEvenements{*app_}; }); }},
         }},
        {"TJ_OPR_LIB",
         [&] {
             Cut(application, "TJ_OPR_LIB", "OPR_LIB_SON", "LIB_EV_ID", "LIB_EV_ID = 102",
                 "VARCHAR(255)");
         },
         {
             {"TEvenementsPerso",
              [&](std::string&) { return throws([&] {
                                      // The constructor does the reading and has no result to
                                      // return, so an exception is its way to report. Operator 2
                                      // owns both rows added above, 101 and 102.
                                      TEvenementsPerso{*app_, 2};
                                  }); }},
         }},
        {"GROUP_RIGHTS",
         [&] {
             // A group has several rights, one per row. Cutting all of group 2 would fail at its
             // first row; with the condition on RIGHT_NAME, names up to 'M' stay readable and the
             // failure can come after some were read.
             Cut(application, "GROUP_RIGHTS", "RIGHT_VALUE", "GROUP_ID",
                 "GROUP_ID = 2 AND RIGHT_NAME > 'M'", "INTEGER");
         },
         {
             {"FicheOperateur::GetGroupRights",
              [&](std::string&) {
                  return throws([&] { FicheOperateur::GetGroupRights(application, 2); });
              }},
         }},
        {"T_OPERATEURS_OPR",
         [&] {
             Cut(application, "T_OPERATEURS_OPR", "OPR_NOM", "OPR_ID", "OPR_ID = 3", "VARCHAR(40)");
         },
         {
             {"TdmApplication::ListOperators",
              [&](std::string& gave) {
                  TextObjectList operators;
                  const bool read = app_->ListOperators(operators);
                  gave = std::to_string(operators.size()) + " operators";
                  // Operators read before number 3 must not stay in the list, so a false result
                  // with a partly filled list counts as unreported.
                  return !read && operators.isEmpty();
              }},
             {"TdmApplication::LoadOperator",
              [&](std::string&) {
                  FicheOperateur record;
                  // Asks for the very operator whose row is cut: the failed fetch must throw and
                  // not pass for an operator that does not exist.
                  return throws([&] { app_->LoadOperator(3, record); });
              }},
             {"ApplicationStatement::Rows",
              [&](std::string&) {
                  return throws([&] {
                      ApplicationStatement::Rows(application,
                                                 "SELECT OPR_ID, OPR_NOM FROM T_OPERATEURS_OPR");
                  });
              }},
         }},
        {"SITES",
         [&] {
             Cut(application, "SITES", "BASE", "ID_SITE", QString("ID_SITE = %1").arg(siteA),
                 "VARCHAR(255)");
         },
         {
             {"SiteSelectionList::Read",
              [&](std::string&) {
                  // Partial, or failed at once where the engine sorts the rows before the first.
                  QList<SiteSelectionList::Row> rows;
                  return SiteSelectionList::Read(application, SiteSelectionList::OldestFirst,
                                                 rows) != SiteSelectionList::ReadResult::Read;
              }},
             {"TdmApplication::FindSite",
              [&](std::string&) {
                  QString file;
                  // Site A is the row that was cut, so looking it up by name meets the failing
                  // BASE column.
                  return throws([&] { app_->FindSite(file, "A", QDateTime()); });
              }},
         }},
    };
    // Each case goes through four steps: its reads on whole data, the cut, the same reads again,
    // and the undoing if it has one. SCOPED_TRACE adds the case's name to any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, each read goes through.
        for (const Read& read : c.reads) {
            // A read that failed already on whole data would make its failure after the cut prove
            // nothing.
            std::string gave;
            EXPECT_FALSE(read.reportsFailure(gave)) << read.name << ": failed uncut";
        }
        c.cut();
        // A cut refused by the database ends the whole test, since the reads below would then run
        // on uncut data and be blamed wrongly.
        if (HasFatalFailure())
            return;
        for (const Read& read : c.reads) {
            std::string gave;
            // EXPECT and not ASSERT, so that one read that stays silent does not hide the others
            // of the same cut.
            EXPECT_TRUE(read.reportsFailure(gave))
                << read.name << ": a read cut short taken for a whole one (" << gave << ")";
        }
        // An empty std::function tests false, which is how a case without an `uncut` is passed
        // over. A failed undoing stops the test because later cases need those tables.
        if (c.uncut) {
            c.uncut();
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
} // namespace tess::test
