// Statements kept prepared on the driver's attachment: alike to the driver's queries in what
// they write and read, alive across transactions, one unit one commit, and following their
// connection when it closes or opens again.
#include "common/firebird/FirebirdStatementSet.h"
#include "common/firebird/FirebirdUnavailableError.h"
#include "tests/support/DatabaseShutdown.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QElapsedTimer>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

const char* const Insert = "INSERT INTO T (K, S, I, B, N, TS, D, A, L) VALUES (?,?,?,?,?,?,?,?,?)";
const char* const Select = "SELECT S, I, B, N, TS, D, A, L FROM T WHERE K = ?";

class FirebirdStatementSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db_.IsCreated()) << db_.Error().toStdString();
        ASSERT_TRUE(db_.Execute({"CREATE TABLE T (K INTEGER NOT NULL, S SMALLINT, I INTEGER, "
                                 "B BIGINT, N NUMERIC(9,2), TS TIMESTAMP, D DATE, "
                                 "A VARCHAR(8) CHARACTER SET ASCII, L VARCHAR(16), "
                                 "CHECK (I IS NULL OR I <> 99))"}))
            << db_.Error().toStdString();
        connection_ = db_.Open();
        ASSERT_TRUE(connection_.isOpen());
        set_.Attach(connection_);
    }
    void TearDown() override { set_.Close(); }

    int Count(const QString& where = "1 = 1") {
        QSqlDatabase other = db_.Open();
        QSqlQuery query(other);
        query.exec("SELECT COUNT(*) FROM T WHERE " + where);
        return query.next() ? query.value(0).toInt() : -1;
    }

    // The row of key `k` as the driver reads it.
    QVariantList DriverRow(int k) {
        QSqlQuery query(connection_);
        query.prepare(QLatin1String(Select));
        query.addBindValue(k);
        QVariantList row;
        if (query.exec() && query.next())
            for (int c = 0; c < query.record().count(); ++c)
                row << query.value(c);
        return row;
    }

    TempFirebirdDatabase db_;
    QSqlDatabase connection_;
    FirebirdStatementSet set_;
};

struct ValuesCase {
    const char* name;
    QVariantList values; // S, I, B, N, TS, D, A, L
};

class FirebirdStatementValuesTest : public FirebirdStatementSetTest,
                                    public ::testing::WithParamInterface<ValuesCase> {};

// The same values bound through the set and through the driver leave the same row, and the set
// reads each row as the driver does (types included).
TEST_P(FirebirdStatementValuesTest, WritesAndReadsAsTheDriver) {
    const QVariantList& values = GetParam().values;
    QString error;
    const bool setWrote = set_.Exec(Insert, QVariantList{1} + values, error);
    QSqlQuery insert(connection_);
    ASSERT_TRUE(insert.prepare(QLatin1String(Insert)));
    insert.addBindValue(2);
    for (const QVariant& value : values)
        insert.addBindValue(value);
    const bool driverWrote = insert.exec();
    insert.finish();
    ASSERT_EQ(setWrote, driverWrote)
        << error.toStdString() << " / " << insert.lastError().text().toStdString();
    if (!driverWrote) {
        // Refused by both, with the client's message.
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Count(), 0);
        return;
    }

    const QVariantList driverRow = DriverRow(2);
    QVariantList setRow;
    bool found = false;
    ASSERT_TRUE(set_.SelectOne(Select, {1}, setRow, found, error)) << error.toStdString();
    ASSERT_TRUE(found);
    EXPECT_EQ(DriverRow(1), driverRow);
    ASSERT_EQ(setRow.size(), driverRow.size());
    for (int c = 0; c < setRow.size(); ++c) {
        EXPECT_EQ(setRow[c], driverRow[c]) << "column " << c;
        EXPECT_EQ(setRow[c].metaType(), driverRow[c].metaType()) << "column " << c;
        EXPECT_EQ(setRow[c].isNull(), driverRow[c].isNull()) << "column " << c;
    }
}

const QDateTime Stamp(QDate(2026, 12, 14), QTime(10, 20, 30, 450));
const QVariant NullInt(QMetaType::fromType<int>());
const QVariant NullText(QMetaType::fromType<QString>());
const QVariant NullTime(QMetaType::fromType<QDateTime>());

INSTANTIATE_TEST_SUITE_P(
    Firebird, FirebirdStatementValuesTest,
    ::testing::Values(
        ValuesCase{"Plain",
                   {7, 12, qint64(1) << 40, 12.25, Stamp, QDate(2026, 12, 14), "ABC",
                    QString::fromUtf8("Entrée n°3")}},
        ValuesCase{
            "Nulls",
            {NullInt, NullInt, QVariant(), QVariant(), NullTime, QVariant(), NullText, NullText}},
        ValuesCase{"EmptyTextsStayTexts",
                   {0, 0, 0, 0, Stamp, QDate(2000, 1, 1), QString(""), QString("")}},
        // A SMALLINT out of range is cut as the driver cuts it, not refused.
        ValuesCase{"SmallintCut",
                   {70000, -1, qint64(-1), -0.005, Stamp, QDate(1900, 2, 28), "x", "y"}},
        // A text longer than its column, or a non-ASCII letter in an ASCII column: refused by
        // both alike.
        ValuesCase{"LongTextCut",
                   {1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "ABCDEFGHIJK", "0123456789abcdefXYZ"}},
        ValuesCase{"AccentInAsciiColumn",
                   {1, 1, 1, 1, Stamp, QDate(2026, 1, 1), QString::fromUtf8("é"), "y"}},
        ValuesCase{"NumbersAsTexts", {"12", "34", "56", "7.5", Stamp, QDate(2026, 1, 1), 42, 3.5}}),
    [](const ::testing::TestParamInfo<ValuesCase>& info) { return info.param.name; });

// One unit, one commit: its statements are undone together, a refused statement undoes itself
// alone, and the statements stay prepared for the next units.
TEST_F(FirebirdStatementSetTest, UnitsCommitOrRollBackWithStatementsKeptPrepared) {
    QString error;
    ASSERT_TRUE(set_.Begin(error)) << error.toStdString();
    EXPECT_TRUE(set_.InTransaction());
    ASSERT_TRUE(set_.Exec(Insert, {1, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    EXPECT_FALSE(set_.Exec(Insert, {2, 1, 99, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Count(), 0); // not committed yet
    ASSERT_TRUE(set_.Commit(error)) << error.toStdString();
    EXPECT_FALSE(set_.InTransaction());
    EXPECT_EQ(Count(), 1);

    ASSERT_TRUE(set_.Begin(error));
    ASSERT_TRUE(set_.Exec(Insert, {3, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error))
        << error.toStdString();
    set_.Rollback();
    EXPECT_EQ(Count(), 1);

    for (int k = 10; k < 13; ++k) {
        ASSERT_TRUE(set_.Begin(error));
        ASSERT_TRUE(set_.Exec(Insert, {k, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error))
            << error.toStdString();
        QVariantList row;
        bool found = false;
        ASSERT_TRUE(set_.SelectOne(Select, {k}, row, found, error)) << error.toStdString();
        EXPECT_TRUE(found);
        ASSERT_TRUE(set_.Commit(error)) << error.toStdString();
    }
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(set_.PreparedCount(), 2);

    // Outside a unit a statement commits on its own; a select finding nothing is no error.
    ASSERT_TRUE(set_.Exec("DELETE FROM T WHERE K = ?", {10}, error)) << error.toStdString();
    EXPECT_EQ(Count(), 3);
    QVariantList row{1};
    bool found = true;
    ASSERT_TRUE(set_.SelectOne(Select, {10}, row, found, error));
    EXPECT_FALSE(found);
    EXPECT_TRUE(error.isEmpty());
}

// A unit begun ahead is taken by the next Begin and reads what was committed after it began
// (a label renamed meanwhile shows in the next event); statements outside a unit do not run in
// it; one not taken ends without a trace.
TEST_F(FirebirdStatementSetTest, AUnitBegunAheadReadsWhatWasCommittedSince) {
    QString error;
    ASSERT_TRUE(set_.BeginAhead(error)) << error.toStdString();
    EXPECT_TRUE(set_.IsAhead());
    EXPECT_FALSE(set_.InTransaction());
    ASSERT_TRUE(db_.Execute({"INSERT INTO T (K, L) VALUES (1, 'Porte')"}));
    // Outside the unit: committed on its own, the unit begun ahead goes on waiting.
    ASSERT_TRUE(set_.Exec("UPDATE T SET L = ? WHERE K = ?", {"Porte A", 1}, error));
    EXPECT_TRUE(set_.IsAhead());
    ASSERT_TRUE(db_.Execute({"UPDATE T SET L = 'Porte B' WHERE K = 1"}));

    ASSERT_TRUE(set_.Begin(error));
    EXPECT_FALSE(set_.IsAhead());
    EXPECT_TRUE(set_.InTransaction());
    QVariantList row;
    bool found = false;
    ASSERT_TRUE(set_.SelectOne(Select, {1}, row, found, error)) << error.toStdString();
    ASSERT_TRUE(found);
    EXPECT_EQ(row.value(7).toString(), "Porte B");
    // A row another connection changed and committed after the unit began is updated.
    ASSERT_TRUE(db_.Execute({"UPDATE T SET L = 'Porte C' WHERE K = 1"}));
    ASSERT_TRUE(set_.Exec("UPDATE T SET I = ? WHERE K = ?", {5, 1}, error)) << error.toStdString();
    ASSERT_TRUE(set_.Commit(error));
    EXPECT_EQ(Count("I = 5 AND L = 'Porte C'"), 1);

    ASSERT_TRUE(set_.BeginAhead(error));
    set_.EndAhead();
    EXPECT_FALSE(set_.IsAhead());
    EXPECT_FALSE(set_.InTransaction());
    // A unit under way is not ended as one begun ahead.
    ASSERT_TRUE(set_.Begin(error));
    ASSERT_TRUE(set_.Exec("DELETE FROM T WHERE K = ?", {1}, error));
    EXPECT_TRUE(set_.BeginAhead(error) == false);
    set_.EndAhead();
    EXPECT_TRUE(set_.InTransaction());
    ASSERT_TRUE(set_.Commit(error));
    EXPECT_EQ(Count(), 0);
}

// Closed under the set, the connection's statements are dropped: every call then fails with
// a message; opened again, the statements are prepared anew on the new attachment. Closed
// first (`Close`), the set lets the connection detach.
TEST_F(FirebirdStatementSetTest, FollowsItsConnection) {
    QString error;
    ASSERT_TRUE(set_.Exec(Insert, {1, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    connection_.close();
    set_.Attach(connection_);
    EXPECT_FALSE(set_.IsAttached());
    EXPECT_FALSE(set_.Begin(error));
    error.clear();
    EXPECT_FALSE(set_.Exec(Insert, {2, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(connection_.open());
    set_.Attach(connection_);
    EXPECT_EQ(set_.PreparedCount(), 0);
    ASSERT_TRUE(set_.Begin(error)) << error.toStdString();
    ASSERT_TRUE(set_.Exec(Insert, {3, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error))
        << error.toStdString();
    ASSERT_TRUE(set_.Commit(error));
    EXPECT_EQ(Count(), 2);

    // A unit left running is rolled back by Close, and the attachment really ends (Firebird
    // refuses to detach while a transaction runs).
    QSqlDatabase other = db_.Open();
    const auto attachments = [&other] {
        QSqlQuery query(other);
        other.transaction(); // a fresh snapshot of the monitoring tables
        query.exec("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0");
        const int count = query.next() ? query.value(0).toInt() : -1;
        query.finish();
        other.commit();
        return count;
    };
    const int before = attachments();
    ASSERT_TRUE(set_.Begin(error));
    ASSERT_TRUE(set_.Exec(Insert, {4, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    set_.Close();
    connection_.close();
    EXPECT_EQ(attachments(), before - 1);
    EXPECT_EQ(Count(), 2);
}

// Blobs read whole, as the driver reads them: none, a few bytes, and more than the client hands
// over in one segment; every row of a select in turn, in the set's own transaction.
TEST_F(FirebirdStatementSetTest, ReadsBlobsAsTheDriver) {
    ASSERT_TRUE(db_.Execute({"CREATE TABLE P (K INTEGER NOT NULL, P BLOB SUB_TYPE 0)"}))
        << db_.Error().toStdString();
    QByteArray large(70000, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 251);
    const QList<QVariant> blobs = {QVariant(QMetaType::fromType<QByteArray>()),
                                   QByteArray("\x00\x01\xffjpeg", 7), large};
    QSqlQuery insert(connection_);
    ASSERT_TRUE(insert.prepare("INSERT INTO P (K, P) VALUES (?, ?)"));
    for (int k = 0; k < blobs.size(); ++k) {
        insert.addBindValue(k);
        insert.addBindValue(blobs[k]);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    insert.finish();

    QString error;
    QList<QVariantList> rows;
    ASSERT_TRUE(set_.Begin(error)) << error.toStdString();
    ASSERT_TRUE(set_.Select(
        "SELECT K, P FROM P ORDER BY K", {},
        [&rows](const QVariantList& row) {
            rows << row;
            return true;
        },
        error))
        << error.toStdString();
    ASSERT_TRUE(set_.Commit(error)) << error.toStdString();
    ASSERT_EQ(rows.size(), blobs.size());
    QSqlQuery driver(connection_);
    ASSERT_TRUE(driver.exec("SELECT P FROM P ORDER BY K"));
    for (int k = 0; k < blobs.size(); ++k) {
        ASSERT_TRUE(driver.next());
        EXPECT_EQ(rows[k][1].metaType(), QMetaType::fromType<QByteArray>()) << "row " << k;
        EXPECT_EQ(rows[k][1].isNull(), driver.value(0).isNull()) << "row " << k;
        EXPECT_EQ(rows[k][1].toByteArray(), driver.value(0).toByteArray()) << "row " << k;
        EXPECT_EQ(rows[k][1].toByteArray(), blobs[k].toByteArray()) << "row " << k;
    }
}

// What a failure says of the database: a refused value is the statement's fault and is not
// thrown; a connection that is gone, a database shut down under the set, and a lock that another
// transaction holds past the set's lock time-out are the database's, thrown by
// ThrowIfUnavailable for the callers that must give their work up whole.
TEST_F(FirebirdStatementSetTest, AFailureSaysWhetherTheDatabaseRefusedOrCouldNotWork) {
    QString error;
    EXPECT_FALSE(set_.Exec(Insert, {1, 1, 99, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    EXPECT_EQ(set_.LastFailure(), FirebirdFailure::Refused) << error.toStdString();
    EXPECT_NO_THROW(set_.ThrowIfUnavailable(error));
    ASSERT_TRUE(set_.Exec(Insert, {1, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    EXPECT_EQ(set_.LastFailure(), FirebirdFailure::None);

    // Another transaction holds the row: the update waits two seconds, no more (the engine
    // counts whole seconds of its clock, so between one and two).
    set_.SetLockTimeout(2);
    QSqlDatabase other = db_.Open();
    ASSERT_TRUE(other.transaction());
    QSqlQuery holder(other);
    ASSERT_TRUE(holder.exec("UPDATE T SET I = 2 WHERE K = 1"));
    ASSERT_TRUE(set_.Begin(error)) << error.toStdString();
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(set_.Exec("UPDATE T SET I = ? WHERE K = ?", {3, 1}, error));
    EXPECT_GE(waited.elapsed(), 900) << error.toStdString();
    EXPECT_LT(waited.elapsed(), 4000);
    EXPECT_EQ(set_.LastFailure(), FirebirdFailure::LockConflict) << error.toStdString();
    try {
        set_.ThrowIfUnavailable(error);
        ADD_FAILURE() << "not thrown";
    } catch (const FirebirdUnavailableError& e) {
        EXPECT_EQ(e.Failure(), FirebirdFailure::LockConflict);
        EXPECT_EQ(e.Message(), error);
    }
    set_.Rollback();
    holder.finish();
    other.rollback();
    ASSERT_TRUE(set_.Exec("UPDATE T SET I = ? WHERE K = ?", {3, 1}, error)) << error.toStdString();

    // The database shut down under the set: its statements and transactions fail for it.
    other.close();
    ASSERT_TRUE(set_.Begin(error)) << error.toStdString();
    ASSERT_TRUE(DatabaseShutdown::ShutDown(db_.Path(), error)) << error.toStdString();
    EXPECT_FALSE(set_.Exec(Insert, {2, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    EXPECT_EQ(set_.LastFailure(), FirebirdFailure::Unavailable) << error.toStdString();
    EXPECT_THROW(set_.ThrowIfUnavailable(error), FirebirdUnavailableError);
    set_.Rollback();
    EXPECT_FALSE(set_.Begin(error));
    EXPECT_EQ(set_.LastFailure(), FirebirdFailure::Unavailable) << error.toStdString();
    ASSERT_TRUE(DatabaseShutdown::BringOnline(db_.Path(), error)) << error.toStdString();

    // Without its connection the set cannot work either.
    set_.Close();
    connection_.close();
    set_.Attach(connection_);
    EXPECT_FALSE(set_.Exec(Insert, {2, 1, 1, 1, 1, Stamp, QDate(2026, 1, 1), "a", "b"}, error));
    EXPECT_EQ(set_.LastFailure(), FirebirdFailure::Unavailable);
    EXPECT_THROW(set_.ThrowIfUnavailable(error), FirebirdUnavailableError);
}

} // namespace
} // namespace tess::test
