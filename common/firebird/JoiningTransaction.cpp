#include "common/firebird/JoiningTransaction.h"

#include "common/firebird/DatabaseAttachment.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <ibase.h>

namespace tess {

JoiningTransaction::JoiningTransaction(QSqlDatabase db, const char* savepoint)
    : db_(db), savepoint_(QString::fromLatin1(savepoint)) {
    if (!db_.isOpen()) {
        error_ = QStringLiteral("database not open");
        return;
    }
    if (db_.transaction()) {
        mode_ = Mode::Own;
        return;
    }
    // The driver refuses a second transaction on a connection: the caller's one is running.
    if (!savepoint) {
        mode_ = Mode::Joined;
        return;
    }
    if (RunStatement(QStringLiteral("SAVEPOINT ") + savepoint_))
        mode_ = Mode::Savepoint;
}

namespace {

// Ends the attachment under `db` at once: the engine rolls back every transaction of it, the
// one the driver forgot after a refused commit included, and lets its row locks go.
void AbortAttachment(QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || !handle.data())
        return;
    isc_db_handle attachment = *static_cast<const isc_db_handle*>(handle.constData());
    if (!attachment)
        return;
    ISC_STATUS_ARRAY status;
    fb_cancel_operation(status, &attachment, fb_cancel_abort);
}

} // namespace

namespace {

// Commits the transaction running on `driver`; a refused commit ends the attachment of the
// connection `connection` gives (asked for only then) and, as `after` says, opens it again.
template <typename Connection>
bool CommitOn(QSqlDriver* driver, QSqlError* error, JoiningTransaction::AfterRefusal after,
              Connection&& connection) {
    // The driver refuses a transaction while one runs: without one, there is nothing to commit
    // and nothing to end.
    if (!driver || !driver->isOpen() || driver->beginTransaction()) {
        if (driver && driver->isOpen())
            driver->rollbackTransaction();
        if (error)
            *error = QSqlError(QStringLiteral("no transaction to commit"), QString(),
                               QSqlError::TransactionError);
        return false;
    }
    if (driver->commitTransaction())
        return true;
    if (error)
        *error = driver->lastError();
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    AbortAttachment(db);
    // The driver's detach of the ended attachment fails, which it ignores; the connection keeps
    // its settings and attaches anew, through the gate as every attachment.
    db.close();
    if (after == JoiningTransaction::AfterRefusal::Close)
        return false;
    QString refusal;
    DatabaseAttachment::Open(db, refusal);
    return false;
}

} // namespace

bool JoiningTransaction::CommitConnection(QSqlDatabase db, QSqlError* error) {
    return CommitConnection(db, error, AfterRefusal::Reopen);
}

bool JoiningTransaction::CommitConnection(QSqlDatabase db, QSqlError* error, AfterRefusal after) {
    return CommitOn(db.driver(), error, after, [&] { return db; });
}

bool JoiningTransaction::CommitConnection(const QSqlQuery& query, QSqlError* error) {
    // The query's driver is its connection's own.
    return CommitOn(const_cast<QSqlDriver*>(query.driver()), error, AfterRefusal::Reopen,
                    [&] { return ConnectionOf(query); });
}

QSqlDatabase JoiningTransaction::ConnectionOf(const QSqlQuery& query) {
    const QSqlDriver* driver = query.driver();
    if (driver)
        for (const QString& name : QSqlDatabase::connectionNames()) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.driver() == driver)
                return db;
        }
    return QSqlDatabase();
}

JoiningTransaction::~JoiningTransaction() {
    Rollback();
}

bool JoiningTransaction::RunStatement(const QString& sql) {
    QSqlQuery query(db_);
    if (query.exec(sql))
        return true;
    error_ = query.lastError().text();
    return false;
}

bool JoiningTransaction::Commit() {
    if (mode_ == Mode::Savepoint) {
        // The unit's statements stay in the caller's transaction, which commits them.
        if (RunStatement(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_ +
                         QStringLiteral(" ONLY"))) {
            mode_ = Mode::None;
            return true;
        }
        Rollback();
        return false;
    }
    if (mode_ == Mode::Joined) {
        mode_ = Mode::None;
        return true;
    }
    if (mode_ != Mode::Own)
        return false;
    mode_ = Mode::None;
    if (CommitConnection(db_, &commitError_))
        return true;
    error_ = commitError_.text();
    return false;
}

void JoiningTransaction::Rollback() {
    const Mode mode = mode_;
    mode_ = Mode::None;
    if (mode == Mode::Own) {
        db_.rollback();
    } else if (mode == Mode::Savepoint) {
        if (!RunStatement(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint_))
            db_.rollback();
    }
    // A joined unit has nothing of its own to undo: its caller rolls back.
}

} // namespace tess
