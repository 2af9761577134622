#include "common/records/TRecordBatch.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/records/TRecordError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tess {

TRecordBatch::TRecordBatch(QSqlDatabase db, int infoIndex, int recordsPerCommit)
    : db_(db), infoIndex_(infoIndex), recordsPerCommit_(recordsPerCommit) {}

TRecordBatch::~TRecordBatch() {
    Close();
}

void TRecordBatch::Begin() {
    if (active_)
        return;
    if (!db_.isOpen())
        throw TRecordError(infoIndex_, QStringLiteral("site database not open"));
    if (!db_.transaction()) {
        const QString error = db_.lastError().text();
        throw TRecordError(
            infoIndex_, error.isEmpty() ? QStringLiteral("another transaction is running") : error);
    }
    active_ = true;
    held_ = 0;
}

void TRecordBatch::Stored() {
    if (!active_ || ++held_ < recordsPerCommit_)
        return;
    // The records held are committed and the transaction goes on, its statements still
    // prepared for the next records; a refusal ends it by the full commit.
    if (QSqlQuery* retain = Statement(QStringLiteral("COMMIT RETAIN")); retain && retain->exec()) {
        held_ = 0;
        return;
    }
    Commit();
}

void TRecordBatch::Commit() {
    if (!active_)
        return;
    active_ = false;
    held_ = 0;
    // Freed while their transaction still runs.
    statements_.clear();
    QSqlError refusal;
    if (JoiningTransaction::CommitConnection(db_, &refusal))
        return;
    throw TRecordError(infoIndex_, refusal.text());
}

void TRecordBatch::Close() {
    try {
        Commit();
    } catch (const TRecordError&) {
        // The transfer has already ended with its own text.
    }
}

QSqlQuery* TRecordBatch::Statement(const QString& sql) {
    if (!active_)
        return nullptr;
    const auto found = statements_.constFind(sql);
    if (found != statements_.constEnd())
        return found->get();
    auto query = std::make_shared<QSqlQuery>(db_);
    if (!query->prepare(sql))
        return nullptr;
    statements_.insert(sql, query);
    return query.get();
}

} // namespace tess
