// A commit the engine refuses (here a commit trigger) is a failure with its reason, and leaves
// nothing behind: no row stored, no transaction left open on the attachment with its row locks,
// and the connection serves on. The driver alone forgets such a transaction and cannot roll it
// back.
#include "common/firebird/JoiningTransaction.h"
#include "common/firebird/QueryRows.h"

#include "tests/support/TempFirebirdDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

#include <gtest/gtest.h>

namespace tess {
namespace {

class JoiningTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(database_.IsCreated()) << database_.Error().toStdString();
        // A row with a negative number refuses the commit of the transaction that wrote it.
        ASSERT_TRUE(database_.Execute(
            {"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (1)",
             "CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'",
             "CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
             "IF (EXISTS(SELECT 1 FROM T WHERE ID < 0)) THEN EXCEPTION TEST_COMMIT_REFUSED; END"}))
            << database_.Error().toStdString();
        db_ = database_.Open();
        other_ = database_.Open();
        ASSERT_TRUE(db_.isOpen() && other_.isOpen()) << database_.Error().toStdString();
    }

    static bool Run(QSqlDatabase db, const QString& sql) {
        QSqlQuery query(db);
        return query.exec(sql);
    }
    // Read through the other connection: what is committed.
    QList<int> StoredIds() {
        QList<int> ids;
        QSqlQuery query(other_);
        EXPECT_TRUE(query.exec("SELECT ID FROM T ORDER BY ID"));
        EXPECT_TRUE(QueryRows::Read(query, [&] { ids << query.value(0).toInt(); }));
        other_.commit();
        return ids;
    }
    // Transactions of attachments other than the reading one.
    int OtherTransactions() {
        QSqlQuery query(other_);
        if (!query.exec("SELECT COUNT(*) FROM MON$TRANSACTIONS "
                        "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION") ||
            !query.next())
            return -1;
        const int count = query.value(0).toInt();
        query.finish();
        other_.commit();
        return count;
    }

    test::TempFirebirdDatabase database_;
    QSqlDatabase db_;
    QSqlDatabase other_;
};

TEST_F(JoiningTransactionTest, ARefusedCommitIsAFailureWithItsReasonAndLeavesNothingOpen) {
    struct Case {
        const char* what;
        // Writes -1 (and 2 when `accepted`) and commits; false with the reason when refused.
        std::function<bool(QSqlDatabase, bool refused, QString& reason)> write;
    };
    const Case cases[] = {
        {"a unit of its own",
         [](QSqlDatabase db, bool refused, QString& reason) {
             JoiningTransaction unit(db, "TEST_UNIT");
             EXPECT_TRUE(unit.IsActive());
             EXPECT_FALSE(unit.IsJoined());
             EXPECT_TRUE(
                 Run(db, refused ? "INSERT INTO T VALUES (-1)" : "INSERT INTO T VALUES (2)"));
             const bool committed = unit.Commit();
             reason = unit.ErrorText();
             return committed;
         }},
        {"the connection's transaction",
         [](QSqlDatabase db, bool refused, QString& reason) {
             EXPECT_TRUE(db.transaction());
             EXPECT_TRUE(
                 Run(db, refused ? "INSERT INTO T VALUES (-1)" : "INSERT INTO T VALUES (2)"));
             QSqlError error;
             const bool committed = JoiningTransaction::CommitConnection(db, &error);
             reason = error.text();
             return committed;
         }},
        {"the connection of a query, looked up on a refusal",
         [](QSqlDatabase db, bool refused, QString& reason) {
             EXPECT_TRUE(db.transaction());
             QSqlQuery query(db);
             EXPECT_TRUE(
                 query.exec(refused ? "INSERT INTO T VALUES (-1)" : "INSERT INTO T VALUES (2)"));
             query.finish();
             QSqlError error;
             const bool committed = JoiningTransaction::CommitConnection(query, &error);
             reason = error.text();
             return committed;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString reason;
        EXPECT_FALSE(c.write(db_, true, reason));
        EXPECT_TRUE(reason.contains("commit refused")) << reason.toStdString();
        EXPECT_EQ(StoredIds(), QList<int>({1}));
        // The refused transaction is gone with its locks, the connection serves on.
        // (With a transaction left, the update below would wait for its lock for ever.)
        ASSERT_EQ(OtherTransactions(), 0);
        EXPECT_TRUE(db_.isOpen());
        ASSERT_TRUE(other_.transaction());
        EXPECT_TRUE(Run(other_, "UPDATE T SET ID = 1 WHERE ID = 1"));
        EXPECT_TRUE(other_.commit());
        EXPECT_TRUE(c.write(db_, false, reason)) << reason.toStdString();
        EXPECT_EQ(StoredIds(), QList<int>({1, 2}));
        ASSERT_TRUE(Run(db_, "DELETE FROM T WHERE ID = 2"));
        db_.commit();
    }
}

// A connection its owner opens again its own way: the refused commit ends the attachment, its
// transaction with it, and leaves the connection closed.
TEST_F(JoiningTransactionTest, ARefusedCommitAskedToCloseLeavesTheConnectionClosed) {
    ASSERT_TRUE(db_.transaction());
    ASSERT_TRUE(Run(db_, "INSERT INTO T VALUES (-1)"));
    QSqlError error;
    EXPECT_FALSE(
        JoiningTransaction::CommitConnection(db_, &error, JoiningTransaction::AfterRefusal::Close));
    EXPECT_TRUE(error.text().contains("commit refused")) << error.text().toStdString();
    EXPECT_FALSE(db_.isOpen());
    EXPECT_EQ(OtherTransactions(), 0);
    EXPECT_EQ(StoredIds(), QList<int>({1}));
}

// Inside the caller's transaction a unit without a savepoint is the caller's: its commit keeps
// nothing by itself and the caller's rollback undoes it.
TEST_F(JoiningTransactionTest, AUnitWithoutASavepointJoinsTheCallersTransaction) {
    ASSERT_TRUE(db_.transaction());
    {
        JoiningTransaction unit(db_, nullptr);
        EXPECT_TRUE(unit.IsActive());
        EXPECT_TRUE(unit.IsJoined());
        EXPECT_TRUE(Run(db_, "INSERT INTO T VALUES (3)"));
        EXPECT_TRUE(unit.Commit());
    }
    EXPECT_EQ(StoredIds(), QList<int>({1}));
    EXPECT_TRUE(db_.rollback());
    EXPECT_EQ(StoredIds(), QList<int>({1}));
    // Nothing running: there is nothing to commit, and the attachment is left as it is.
    QSqlError error;
    EXPECT_FALSE(JoiningTransaction::CommitConnection(db_, &error));
    EXPECT_TRUE(Run(db_, "SELECT 1 FROM RDB$DATABASE"));
}

} // namespace
} // namespace tess
