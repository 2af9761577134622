#include "common/records/TRecordBatch.h"

#include "common/records/TRecordError.h"

#include <QSqlError>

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
    if (active_ && ++held_ >= recordsPerCommit_)
        Commit();
}

void TRecordBatch::Commit() {
    if (!active_)
        return;
    active_ = false;
    held_ = 0;
    if (db_.commit())
        return;
    const QString error = db_.lastError().text();
    db_.rollback();
    throw TRecordError(infoIndex_, error);
}

void TRecordBatch::Close() {
    try {
        Commit();
    } catch (const TRecordError&) {
        // The transfer has already ended with its own text.
    }
}

} // namespace tess
