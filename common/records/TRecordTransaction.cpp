#include "common/records/TRecordTransaction.h"

#include "common/records/TRecordError.h"

namespace tess {

// One name serves every record: records never nest inside each other, and a savepoint made
// again under the same name replaces the earlier one.
TRecordTransaction::TRecordTransaction(QSqlDatabase db, int infoIndex)
    : infoIndex_(infoIndex), transaction_(db, "TESS_RECORD") {
    // Without an open connection there is nothing to hold; with one, a unit that cannot begin
    // (the batch's savepoint refused) is the record's failure.
    if (db.isOpen() && !transaction_.IsActive())
        throw TRecordError(infoIndex_, transaction_.ErrorText());
}

TRecordTransaction::~TRecordTransaction() = default;

void TRecordTransaction::Commit() {
    if (!transaction_.IsActive())
        return;
    if (!transaction_.Commit())
        throw TRecordError(infoIndex_, transaction_.ErrorText());
}

void TRecordTransaction::Rollback() {
    transaction_.Rollback();
}

} // namespace tess
