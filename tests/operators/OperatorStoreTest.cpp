// The statements of the operator administration on the application connection.
#include "workstation/operators/OperatorStore.h"

#include "common/platform/ExceptionChain.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/FicheOperateur.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace tess;

namespace {

class OperatorStoreTest : public test::ApplicationDatabaseTest {
protected:
    // Each call builds a new store on the same connection, so the tests can't lean on anything
    // kept inside a store object.
    OperatorStore Store() { return OperatorStore(app_->cnxApplication()); }

    // The parameters are a QVariant so that a row can hold a null, which an empty text would not
    // show.
    void AddJournal(int action, const QString& site, const QDateTime& when, const QString& name,
                    const QVariant& parameters) {
        Exec("insert into JOURNAL (ACTION_ID, SITE, DATETIME, OPR_NAME, ACTION_PARAMETERS) "
             "values (?, ?, ?, ?, ?)",
             {action, site, when, name, parameters});
    }

    // A second workstation on the same database: it sees only what is committed.
    std::unique_ptr<TdmApplication> Other() {
        auto other = std::make_unique<TdmApplication>(sink_);
        other->SetProgramPath(QString::fromLatin1(ProgramPath));
        QString error;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result does not allow.
        EXPECT_EQ(other->ConnectApplicationDatabase(error), 0) << error.toStdString();
        return other;
    }
    static qint64 CountOn(const TdmApplication& app, const QString& sql) {
        QSqlQuery query(app.cnxApplication());
        // -1 can't be mistaken for a real count, so a failed query never passes for an empty
        // table.
        if (!query.exec(sql) || !query.next())
            return -1;
        const qint64 count = query.value(0).toLongLong();
        query.finish();
        // Ends any transaction the read opened, so that the next count on this connection sees
        // what was committed in between.
        app.cnxApplication().commit();
        return count;
    }
};

} // namespace

TEST_F(OperatorStoreTest, NextIdFollowsTheLargestStoredId) {
    Connect();
    // The installed database already holds the administrator, so the table is emptied to reach the
    // case without a largest id: 0, and therefore next id 1.
    Sql({"delete from T_OPERATEURS_OPR"});
    EXPECT_EQ(Store().LargestOperatorId(), 0);
    EXPECT_EQ(Store().NextOperatorId(), 1);
    EXPECT_EQ(Store().CountOperators(), 0);
    for (qint32 id : {1, 2, 7})
        AddOperator(id, QStringLiteral("op%1").arg(id), 3);
    EXPECT_EQ(Store().LargestOperatorId(), 7);
    EXPECT_EQ(Store().NextOperatorId(), 8); // gaps are not reused
    EXPECT_EQ(Store().CountOperators(), 3);
}

TEST_F(OperatorStoreTest, LinkedSiteOfANameComparesTheNameExactly) {
    Connect();
    const qint32 site = AddSite("Siège", "S1234.FDB");
    ASSERT_GT(site, 0);
    AddOperator(4, "O'Brien", 3, site);
    AddOperator(5, "Sans site", 3);
    AddOperator(6, "O'Brien", 3);
    // Name and id must belong to the same row: "O'Brien" has a site as operator 4 but none as
    // operator 6. No site, no such operator and a name in other case all give 0. Quotes inside a
    // name are compared as plain text.
    const std::tuple<const char*, qint32, qint32> cases[] = {
        {"O'Brien", 4, site},  {"o'brien", 4, 0}, {"O'Brie", 4, 0},
        {"Sans site", 5, 0},   {"Inconnu", 4, 0}, {"", 4, 0},
        {"' or '1'='1", 4, 0}, {"O'Brien", 6, 0}, {"O'Brien", 0, 0},
    };
    for (const auto& [name, id, expected] : cases)
        EXPECT_EQ(Store().LinkedSiteOf(QString::fromUtf8(name), id), expected) << name << id;
}

TEST_F(OperatorStoreTest, CustomRightsAreDeletedAndInsertedPerOperator) {
    Connect();
    AddOperator(4, "L'opérateur", 4);
    AddOperator(5, "Autre", 4);
    // A right of another operator, there to show that the deletion for operator 4 leaves it alone.
    Store().InsertOperatorRight(5, "home_sites", 1);
    // The 0 for home_sites matters: it is stored as a row of its own and must come back as an
    // entry, not be dropped as "no right".
    const std::pair<const char*, qint32> rights[] = {
        {"command_users", 15}, {"home_sites", 0}, {"connection_time", 31}};
    for (const auto& [key, value] : rights)
        Store().InsertOperatorRight(4, key, value);

    FicheOperateur record;
    ASSERT_TRUE(app_->LoadOperator(4, record));
    EXPECT_EQ(FicheOperateur::GetRights(app_->cnxApplication(), record),
              (RightsMap{{"command_users", 15}, {"home_sites", 0}, {"connection_time", 31}}));

    // The record loaded before is used again; GetRights reads the table anew, so the deletion
    // shows at once.
    Store().DeleteOperatorRights(4);
    EXPECT_TRUE(FicheOperateur::GetRights(app_->cnxApplication(), record).empty());
    EXPECT_EQ(Count("select count(*) from RIGHTS where OPERATOR_ID=5"), 1);
    // Deleting what is not there is no error.
    Store().DeleteOperatorRights(4);
    Store().DeleteOperatorRights(99);
}

TEST_F(OperatorStoreTest, AFailedInsertNamesItselfAndKeepsTheEarlierRows) {
    Connect();
    Store().InsertOperatorRight(4, "command_users", 1);
    try {
        Store().InsertOperatorRight(4, "command_users", 3); // one row per operator and key
        ADD_FAILURE() << "no error";
    } catch (const TessalineError& e) {
        // The chain runs from the outside in: first the method that failed, then the cause, whose
        // wording is left open and only has to be there.
        const QStringList chain = ExceptionChain(e);
        ASSERT_EQ(chain.size(), 2);
        EXPECT_EQ(chain[0], "OperatorStore::InsertOperatorRight");
        EXPECT_FALSE(chain[1].isEmpty());
    }
    // Count returns the selected number itself, here the value of the right: still the 1 of the
    // first insert, not the refused 3.
    EXPECT_EQ(Count("select RIGHT_VALUE from RIGHTS where OPERATOR_ID=4"), 1);
    // The failure left no transaction behind: the next statement commits by itself.
    Store().InsertOperatorRight(4, "home_sites", 1);
    // Opened only now, so the two rows it finds, the first insert and the one after the failure,
    // must both have been committed.
    auto other = Other();
    EXPECT_EQ(CountOn(*other, "select count(*) from RIGHTS where OPERATOR_ID=4"), 2);
}

TEST_F(OperatorStoreTest, JournalReadsNewestFirstAndPurgesEverything) {
    Connect();
    Sql({"delete from JOURNAL"});
    const QDateTime t0(QDate(2024, 3, 1), QTime(8, 30, 15));
    // The rows go in as middle, newest, oldest, so neither the order of insertion nor its reverse
    // gives the expected 1093, 77, 76.
    AddJournal(77, "Site A", t0, "Dupont", QVariant());
    AddJournal(1093, "Site d'Été", t0.addSecs(3600), "O'Brien", "Hall;Nord");
    AddJournal(76, "Site A", t0.addDays(-1), "Dupont", "");

    const QList<TJournalEntry> entries = Store().ReadJournal();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].DateTime, t0.addSecs(3600));
    EXPECT_EQ(entries[0].OperatorName, "O'Brien");
    EXPECT_EQ(entries[0].ActionId, 1093);
    EXPECT_EQ(entries[0].Parameters, "Hall;Nord");
    EXPECT_EQ(entries[0].Site, "Site d'Été");
    EXPECT_EQ(entries[1].DateTime, t0);
    // The null parameters of this row read back as an empty text.
    EXPECT_TRUE(entries[1].Parameters.isEmpty());
    EXPECT_EQ(entries[2].ActionId, 76);

    Store().PurgeJournal();
    EXPECT_TRUE(Store().ReadJournal().isEmpty());
    // Counted from a second connection, to show that the purge was committed and is not just
    // visible to its own connection.
    EXPECT_EQ(CountOn(*Other(), "select count(*) from JOURNAL"), 0);
}

TEST_F(OperatorStoreTest, EachStatementCommitsByItself) {
    Connect();
    // The second connection is open before the writes and is asked after each one; it can only see
    // a change that the store committed itself.
    auto other = Other();
    AddJournal(77, "Site A", QDateTime::currentDateTime(), "Dupont", QVariant());
    Store().InsertOperatorRight(4, "command_log", 1);
    EXPECT_EQ(CountOn(*other, "select count(*) from RIGHTS where OPERATOR_ID=4"), 1);
    Store().DeleteOperatorRights(4);
    EXPECT_EQ(CountOn(*other, "select count(*) from RIGHTS where OPERATOR_ID=4"), 0);
    Store().PurgeJournal();
    EXPECT_EQ(CountOn(*other, "select count(*) from JOURNAL"), 0);
    // Reads leave no transaction open behind them: the caller may begin one at once.
    Store().CountOperators();
    Store().ReadJournal();
    QSqlDatabase db = app_->cnxApplication();
    // Starting a transaction fails while one is still open, so success here shows that both reads
    // have closed theirs.
    EXPECT_TRUE(db.transaction());
    db.rollback();
}

TEST_F(OperatorStoreTest, InsideTheCallersTransactionNothingIsCommittedUntilItIs) {
    Connect();
    auto other = Other();
    // The committed starting state: one right for operator 4 and at least one journal row. Both
    // rounds below are measured against it.
    AddOperator(4, "L'opérateur", 4);
    Store().InsertOperatorRight(4, "command_log", 1);
    AddJournal(77, "Site A", QDateTime::currentDateTime(), "Dupont", QVariant());
    const QString rights = "select count(*) from RIGHTS where OPERATOR_ID=4";
    const QString journal = "select count(*) from JOURNAL";
    const qint64 journalRows = CountOn(*other, journal);
    // With an empty journal the purge would change nothing, and the checks below could not tell a
    // commit from a rollback.
    ASSERT_GT(journalRows, 0);

    QSqlDatabase db = app_->cnxApplication();
    // Replaces the single right by three and empties the journal, so the counts before and after
    // differ in both tables.
    const auto run = [&] {
        Store().DeleteOperatorRights(4);
        for (const char* key : {"command_users", "home_sites", "settings_IDs"})
            Store().InsertOperatorRight(4, key, 3);
        Store().PurgeJournal();
    };
    // The rollback round comes first because it restores the starting state; after a commit the
    // other connection would no longer count one right.
    for (const bool commit : {false, true}) {
        ASSERT_TRUE(db.transaction());
        run();
        // The caller sees its own writes; nobody else does, and the reads join the same
        // transaction.
        EXPECT_EQ(Count(rights), 3);
        EXPECT_TRUE(Store().ReadJournal().isEmpty());
        // Operator 4 has the largest id, so the next is 5. The call also shows that a read inside
        // the transaction does not end it.
        EXPECT_EQ(Store().NextOperatorId(), 5);
        EXPECT_EQ(CountOn(*other, rights), 1);
        EXPECT_EQ(CountOn(*other, journal), journalRows);
        EXPECT_FALSE(db.transaction()); // still the caller's
        if (commit) {
            ASSERT_TRUE(db.commit());
            EXPECT_EQ(CountOn(*other, rights), 3);
            EXPECT_EQ(CountOn(*other, journal), 0);
        } else {
            ASSERT_TRUE(db.rollback());
            // The three inserts, the deletion and the purge are all undone together, which could
            // not happen had any of them committed by itself.
            EXPECT_EQ(CountOn(*other, rights), 1);
            EXPECT_EQ(CountOn(*other, journal), journalRows);
        }
    }
}

TEST_F(OperatorStoreTest, AClosedConnectionFailsEveryStatement) {
    Connect();
    app_->CloseApplicationDatabase();
    // NextOperatorId is expected to fail under the name LargestOperatorId, because it gets its
    // number through that method and adds no link of its own to the chain.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"OperatorStore::LargestOperatorId", [&] { Store().NextOperatorId(); }},
        {"OperatorStore::CountOperators", [&] { Store().CountOperators(); }},
        {"OperatorStore::LinkedSiteOf", [&] { Store().LinkedSiteOf("x", 4); }},
        {"OperatorStore::DeleteOperatorRights", [&] { Store().DeleteOperatorRights(4); }},
        {"OperatorStore::InsertOperatorRight", [&] { Store().InsertOperatorRight(4, "a_b", 1); }},
        {"OperatorStore::ReadJournal", [&] { Store().ReadJournal(); }},
        {"OperatorStore::PurgeJournal", [&] { Store().PurgeJournal(); }},
    };
    for (const auto& [method, call] : calls) {
        try {
            call();
            ADD_FAILURE() << method;
        } catch (const TessalineError& e) {
            // The whole chain is compared, so an extra link, or the driver's own error in place of
            // the "not connected" text, would fail the test.
            EXPECT_EQ(ExceptionChain(e), QStringList({method, TdmApplication::NotConnectedText}));
        }
    }
}
