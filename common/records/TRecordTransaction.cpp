#include "common/records/TRecordTransaction.h"

#include "common/records/TRecordError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tess {

namespace {

// One name serves every record: records never nest inside each other, and a savepoint made
// again under the same name replaces the earlier one.
constexpr const char* kSavepoint = "SAVEPOINT TESS_RECORD";
constexpr const char* kRelease = "RELEASE SAVEPOINT TESS_RECORD ONLY";
constexpr const char* kRollback = "ROLLBACK TO SAVEPOINT TESS_RECORD";

} // namespace

TRecordTransaction::TRecordTransaction(QSqlDatabase db, int infoIndex)
    : db_(db), infoIndex_(infoIndex) {
    if (!db_.isOpen())
        return;
    if (db_.transaction()) {
        mode_ = Mode::Own;
        return;
    }
    // The driver refuses a second transaction on a connection: the batch's one is running.
    RunSavepointStatement(kSavepoint);
    mode_ = Mode::Savepoint;
}

TRecordTransaction::~TRecordTransaction() {
    Rollback();
}

void TRecordTransaction::RunSavepointStatement(const char* sql) {
    QSqlQuery query(db_);
    if (!query.exec(QString::fromLatin1(sql)))
        throw TRecordError(infoIndex_, query.lastError().text());
}

void TRecordTransaction::Commit() {
    const Mode mode = mode_;
    mode_ = Mode::None;
    if (mode == Mode::Savepoint) {
        // The record's statements stay in the batch's transaction, which commits them.
        RunSavepointStatement(kRelease);
        return;
    }
    if (mode != Mode::Own)
        return;
    if (db_.commit())
        return;
    const QString error = db_.lastError().text();
    db_.rollback();
    throw TRecordError(infoIndex_, error);
}

void TRecordTransaction::Rollback() {
    const Mode mode = mode_;
    mode_ = Mode::None;
    if (mode == Mode::Own) {
        db_.rollback();
    } else if (mode == Mode::Savepoint) {
        // A savepoint that cannot be rolled back to takes the whole batch with it, so that
        // half a record is never committed: the batch's commit then fails and says so.
        QSqlQuery query(db_);
        if (!query.exec(QString::fromLatin1(kRollback))) {
            query.finish();
            db_.rollback();
        }
    }
}

} // namespace tess
