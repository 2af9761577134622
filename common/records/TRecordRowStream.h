#pragma once

#include "common/records/TRecordRow.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>
#include <utility>

class QSqlQuery;

namespace tess {

// The rows of one read-only statement, fetched one at a time instead of all at once: a table
// of ten thousand users is then never held whole, and each row can be fetched when its record
// is due. The row is built once and later rows only assign their values to its entries. The
// statement keeps the snapshot it started with until it is closed (after the last row, at
// Close, or when the stream goes).
class TRecordRowStream {
public:
    TRecordRowStream();
    ~TRecordRowStream();
    TRecordRowStream(const TRecordRowStream&) = delete;
    TRecordRowStream& operator=(const TRecordRowStream&) = delete;

    // Runs the statement with its bound values. A failure throws TRecordError with `infoIndex`
    // (the table's `lstInfos` message).
    void Open(QSqlDatabase db, const QString& sql, const QVariantList& values, int infoIndex);
    // The next row, valid until the next call or Close; nullptr after the last row, when the
    // statement is closed. A failed fetch closes it and throws TRecordError.
    const TRecordRow* Next();
    void Close();
    bool IsOpen() const { return query_ != nullptr; }

private:
    std::unique_ptr<QSqlQuery> query_;
    // The columns in key order, each with its position in the statement.
    QList<std::pair<QString, int>> columns_;
    TRecordRow row_;
    int infoIndex_ = 0;
};

} // namespace tess
