// The suite's reads of rows, each cut short mid-way on a real database: the column a read takes
// is made a computed one that divides by zero at one row, which fails that row's fetch as a lost
// attachment or a server gone mid-read does, after the rows before it were read. Every read
// reports the failure to its step (false, a failure code, an exception); none hands on the rows
// read so far as if they were all.
#include "centralisation/MonitoredControllerTable.h"
#include "common/CentralisationSettingsStore.h"
#include "common/link/ControllerIdentityRows.h"
#include "common/records/TRecordRowSet.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/sitedb/TempSiteDatabase.h"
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

#include <functional>

namespace tess::test {
namespace {

class SuiteReadsCutTest : public ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        Connect();
        ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
        for (int n = 1; n <= 3; ++n) {
            ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (?, ?)",
                                   {n, QStringLiteral("Centrale %1").arg(n)}))
                << site_.LastError().toStdString();
            ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                                   "VALUES (?, '127.0.0.1') MATCHING (NUM_CENT)",
                                   {n}))
                << site_.LastError().toStdString();
        }
    }

    // Every read of `column` of `table` fails at the row where `condition` holds, once the rows
    // before it were read: the stored column, renamed, is read through a computed column of its
    // name (`key` is a number column of the table, for a divisor of zero the engine cannot see
    // before the row).
    static void Cut(QSqlDatabase db, const QString& table, const QString& column,
                    const QString& key, const QString& condition, const QString& type) {
        for (const QString& sql :
             {QString("ALTER TABLE %1 ALTER %2 TO TEST_%2").arg(table, column),
              QString("ALTER TABLE %1 ADD %2 COMPUTED BY (IIF(%3, CAST(1 / (%4 - %4) AS %5), "
                      "TEST_%2))")
                  .arg(table, column, condition, key, type)}) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql))
                << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
    }

    TempSiteDatabase site_;
};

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
    const qint64 secondEvent =
        site_.Scalar("SELECT MIN(EVEN_ID) FROM T_EVENEMENTS_EVEN").toLongLong() + 1;

    // Each cut, then the reads it must fail: each says whether the read reported its failure,
    // and what it gave.
    struct Read {
        const char* name;
        std::function<bool(std::string& gave)> reportsFailure;
    };
    struct Case {
        const char* name;
        std::function<void()> cut;
        std::vector<Read> reads;
    };
    const auto throws = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const std::exception&) {
            return true;
        }
        return false;
    };
    const std::vector<Case> cases = {
        {"IDENTIFICATION",
         [&] {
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
             {"IdentificationRows::Synchronise",
              [&](std::string&) {
                  TControllerIdentities identities{};
                  return !IdentificationRows::Synchronise(site, identities);
              }},
             {"ControllerIdentityRows::LoadTargets",
              [&](std::string&) {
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
                  return !read && !controllers[0].present;
              }},
             {"ControllerIdentityRows::LoadTargets",
              [&](std::string&) {
                  TControllerIdentities identities{};
                  return !ControllerIdentityRows::LoadTargets(site, identities).centralesOk;
              }},
         }},
        // Its one row: a fetch that failed is no row missing.
        {"CONNEXION",
         [&] {
             Cut(site, "CONNEXION", "RESEAU", "CHAR_LENGTH(TEST_RESEAU)", "1 = 1", "VARCHAR(1)");
         },
         {
             {"ConnectionSettings::Load",
              [&](std::string& gave) {
                  ConnectionSettings settings;
                  bool found = false;
                  const bool read = settings.Load(site, found);
                  gave = found ? "found" : "no row";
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
                  return !read && rows.empty() && !error.isEmpty();
              }},
         }},
        {"T_EVENEMENTS_LIB",
         [&] {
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
                                      TEvenementsPerso{*app_, 2};
                                  }); }},
         }},
        {"GROUP_RIGHTS",
         [&] {
             Cut(application, "GROUP_RIGHTS", "RIGHT_VALUE", "GROUP_ID",
                 "GROUP_ID = 2 AND RIGHT_NAME > 'M'", "INTEGER");
         },
         {
             {"FicheOperateur::GetGroupRights",
              [&](std::string&) {
                  return throws([&] { FicheOperateur::GetGroupRights(application, 2); });
              }},
             {"TdmApplication::SyncGroupRights",
              [&](std::string&) { return throws([&] { app_->SyncGroupRights(); }); }},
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
                  return !read && operators.isEmpty();
              }},
             {"TdmApplication::LoadOperator",
              [&](std::string&) {
                  FicheOperateur record;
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
                  return throws([&] { app_->FindSite(file, "A", QDateTime()); });
              }},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, each read goes through.
        for (const Read& read : c.reads) {
            std::string gave;
            EXPECT_FALSE(read.reportsFailure(gave)) << read.name << ": failed uncut";
        }
        c.cut();
        if (HasFatalFailure())
            return;
        for (const Read& read : c.reads) {
            std::string gave;
            EXPECT_TRUE(read.reportsFailure(gave))
                << read.name << ": a read cut short taken for a whole one (" << gave << ")";
        }
    }
}

} // namespace
} // namespace tess::test
