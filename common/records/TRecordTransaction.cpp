#include "common/records/TRecordTransaction.h"

#include "common/records/TRecordError.h"

#include <QSqlError>

namespace tess {

TRecordTransaction::TRecordTransaction(QSqlDatabase db, int infoIndex)
    : db_(db), infoIndex_(infoIndex), active_(db_.isOpen() && db_.transaction()) {}

TRecordTransaction::~TRecordTransaction() {
    Rollback();
}

void TRecordTransaction::Commit() {
    if (!active_)
        return;
    active_ = false;
    if (db_.commit())
        return;
    const QString error = db_.lastError().text();
    db_.rollback();
    throw TRecordError(infoIndex_, error);
}

void TRecordTransaction::Rollback() {
    if (!active_)
        return;
    active_ = false;
    db_.rollback();
}

} // namespace tess
