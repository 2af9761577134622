#pragma once

#include "common/records/TRecordRow.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace tess {

class TRecordBatch;

// A user read back from a controller that the site does not hold yet, written by one
// statement: its row, its details row and the identifiers of its three slots (an empty slot,
// NULL number, inserts nothing), none of which the site holds yet. The database undoes such a
// statement whole when any of its inserts is refused, so the user needs no savepoint of its own;
// the statement stays prepared in the batch's transaction for the next users with the same
// columns. A read into a site without those users runs one statement per user where the general
// path runs a savepoint, the user row, the details row, one insert per identifier and a release.
class TNewUserStatement {
public:
    // The statement for a user row with `columns` (NUMERO among them): it returns the keys the
    // identifier table gave the three slots (NULL for an empty slot).
    static QString Text(const QStringList& columns);

    // Writes the user `row` (its `columns`, the identifier slot columns among them) in the batch
    // that runs. The identifier keys by slot; nothing when no batch runs, when the statement
    // cannot be prepared or when the database refuses it (nothing of the user is then written:
    // the caller takes the general path, which words the refusal).
    std::optional<QVariantList> Write(TRecordBatch& batch, const QStringList& columns,
                                      const TRecordRow& row);

private:
    QHash<QStringList, QString> texts_;
};

} // namespace tess
