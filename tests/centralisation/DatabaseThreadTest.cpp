// The database thread: steps run on it, one at a time, each in its own transaction.
#include "centralisation/DatabaseThread.h"
#include "common/firebird/FirebirdUnavailableError.h"
#include "common/platform/ExceptionChain.h"
#include "tests/centralisation/ServiceFixture.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace tess {
namespace {

class DatabaseThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db_.IsCreated()) << db_.Error().toStdString();
        ASSERT_TRUE(db_.Execute({"CREATE TABLE T (N INTEGER)"}));
    }

    // Opens the file as the site connection of the thread.
    void OpenSite() {
        const bool opened = thread_.Run([&](DatabaseSession& session) {
            QString error;
            return session.OpenSite(db_.Path(), test::TempFirebirdDatabase::User,
                                    test::TempFirebirdDatabase::Password, error);
        });
        ASSERT_TRUE(opened);
    }

    int Count() {
        return thread_.Run([](DatabaseSession& session) {
            QSqlQuery query(session.IBDatabase1());
            return query.exec("SELECT COUNT(*) FROM T") && query.next() ? query.value(0).toInt()
                                                                        : -1;
        });
    }

    test::TempFirebirdDatabase db_;
    DatabaseThread thread_;
};

TEST_F(DatabaseThreadTest, StepsRunOnTheirOwnThreadAndGiveTheirResultOrTheirError) {
    QThread* main = QThread::currentThread();
    QThread* ran = thread_.Run([](DatabaseSession&) { return QThread::currentThread(); });
    EXPECT_NE(ran, main);
    EXPECT_EQ(thread_.Run([](DatabaseSession&) { return QThread::currentThread(); }), ran);
    EXPECT_FALSE(thread_.IsDatabaseThread());

    EXPECT_THROW(thread_.Run([](DatabaseSession&) -> int { throw TessalineError("refused"); }),
                 TessalineError);
    // The thread goes on after a failed step.
    EXPECT_EQ(thread_.Run([](DatabaseSession&) { return 7; }), 7);
}

TEST_F(DatabaseThreadTest, EachStepIsOneTransactionCommittedOrRolledBackAsAWhole) {
    OpenSite();
    thread_.Run([](DatabaseSession& session) {
        QSqlQuery query(session.IBDatabase1());
        ASSERT_TRUE(query.exec("INSERT INTO T VALUES (1)"));
        ASSERT_TRUE(query.exec("INSERT INTO T VALUES (2)"));
    });
    EXPECT_EQ(Count(), 2);

    EXPECT_THROW(thread_.Run([](DatabaseSession& session) {
        QSqlQuery query(session.IBDatabase1());
        query.exec("INSERT INTO T VALUES (3)");
        throw TessalineError("half way");
    }),
                 TessalineError);
    EXPECT_EQ(Count(), 2);

    // Closing inside a step leaves no attachment behind: the file can be opened again.
    thread_.Run([](DatabaseSession& session) { session.CloseDatabases(); });
    EXPECT_FALSE(thread_.Run([](DatabaseSession& s) { return s.IBDatabase1().isOpen(); }));
    OpenSite();
    EXPECT_EQ(Count(), 2);
}

TEST_F(DatabaseThreadTest, PostedStepsRunInOrderAndReportOnTheCallersThread) {
    OpenSite();
    QObject context;
    std::vector<int> order;
    std::vector<bool> onMain;
    for (int n = 1; n <= 3; ++n)
        thread_.Post(
            [n](DatabaseSession& session) {
                QSqlQuery query(session.IBDatabase1());
                query.prepare("INSERT INTO T VALUES (?)");
                query.addBindValue(n);
                if (!query.exec() || n == 2)
                    throw TessalineError("step failed");
            },
            &context,
            [&, n](std::exception_ptr error) {
                order.push_back(error ? -n : n);
                onMain.push_back(QThread::currentThread() == context.thread());
            });
    ASSERT_TRUE(test::WaitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, -2, 3}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Count(), 2);
}

// A step in the transaction of the statements kept prepared: committed or rolled back as a
// whole, its statements prepared once; the next step's transaction is begun ahead once it has
// reported, and ended when no step comes.
TEST_F(DatabaseThreadTest, StatementStepsShareOneTransactionAndBeginTheNextAhead) {
    OpenSite();
    QObject context;
    std::vector<int> order;
    const auto post = [&](int n, bool fail) {
        thread_.Post(
            [n, fail](DatabaseSession& session) {
                FirebirdStatementSet& site = session.SiteStatements();
                ASSERT_TRUE(site.InTransaction());
                QString error;
                for (int k = 0; k < 2; ++k)
                    if (!site.Exec("INSERT INTO T VALUES (?)", {n * 10 + k}, error))
                        throw TessalineError(error);
                if (fail)
                    throw TessalineError("half way");
            },
            &context, [&order, n](std::exception_ptr error) { order.push_back(error ? -n : n); },
            DatabaseThread::Transactions::SiteStatements);
    };
    post(1, false);
    post(2, true);
    post(3, false);
    ASSERT_TRUE(test::WaitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, -2, 3}));
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(thread_.Run([](DatabaseSession& s) { return s.SiteStatements().PreparedCount(); }),
              1);
    const auto ahead = [this] {
        return thread_.Run([](DatabaseSession& s) { return s.SiteStatements().IsAhead(); });
    };
    EXPECT_TRUE(test::WaitFor([&] { return !ahead(); }));

    // Closing the databases ends a unit begun ahead: the file can be opened again.
    post(4, false);
    ASSERT_TRUE(test::WaitFor([&] { return order.size() == 4; }));
    thread_.Run([](DatabaseSession& session) { session.CloseDatabases(); });
    OpenSite();
    EXPECT_EQ(Count(), 6);
}

// A step whose commit the engine refuses (here a commit trigger) fails with the reason and
// leaves no transaction open with its row locks: the site's attachment is ended and left
// closed, and until the outage's attempts open it again a step of the site is unavailable, as
// the event's statements are.
TEST_F(DatabaseThreadTest, AStepWhoseCommitIsRefusedLeavesNothingOpenAndTheSiteClosed) {
    ASSERT_TRUE(db_.Execute({"CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'",
                             "CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                             "IF (EXISTS(SELECT 1 FROM T WHERE N < 0)) THEN "
                             "EXCEPTION TEST_COMMIT_REFUSED; END"}))
        << db_.Error().toStdString();
    OpenSite();
    const auto write = [](int n) {
        return [n](DatabaseSession& session) {
            QSqlQuery query(session.IBDatabase1());
            query.prepare("INSERT INTO T VALUES (?)");
            query.addBindValue(n);
            if (!query.exec())
                throw TessalineError(query.lastError().text());
        };
    };
    try {
        thread_.Run(write(-1));
        ADD_FAILURE() << "the refused commit was told as done";
    } catch (const TessalineError& refused) {
        EXPECT_TRUE(refused.Message().contains("commit refused"))
            << refused.Message().toStdString();
    }

    // Read by a connection of its own: nothing stored, no transaction left by the thread's.
    QSqlDatabase other = db_.Open();
    ASSERT_TRUE(other.isOpen()) << db_.Error().toStdString();
    {
        QSqlQuery query(other);
        ASSERT_TRUE(query.exec("SELECT (SELECT COUNT(*) FROM T), (SELECT COUNT(*) FROM "
                               "MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION) "
                               "FROM RDB$DATABASE") &&
                    query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);
        EXPECT_EQ(query.value(1).toInt(), 0) << "a transaction left open";
    }
    other.commit();
    other.close();
    EXPECT_FALSE(thread_.Run([](DatabaseSession& s) { return s.IBDatabase1().isOpen(); }));

    std::promise<std::exception_ptr> ended;
    thread_.Post(
        write(2), nullptr, [&ended](std::exception_ptr error) { ended.set_value(error); },
        DatabaseThread::Transactions::SiteOnly);
    std::exception_ptr closed = ended.get_future().get();
    EXPECT_THROW(std::rethrow_exception(closed), FirebirdUnavailableError);

    OpenSite();
    thread_.Run(write(3));
    EXPECT_EQ(Count(), 1);
}

} // namespace
} // namespace tess
