#include "common/firebird/JoiningTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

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
    if (RunStatement(QStringLiteral("SAVEPOINT ") + savepoint_))
        mode_ = Mode::Savepoint;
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
    if (mode_ != Mode::Own)
        return false;
    mode_ = Mode::None;
    if (db_.commit())
        return true;
    error_ = db_.lastError().text();
    db_.rollback();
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
}

} // namespace tess
