#include "common/records/TRecordRowStream.h"

#include "common/records/TRecordError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace tess {

TRecordRowStream::TRecordRowStream() = default;

TRecordRowStream::~TRecordRowStream() {
    Close();
}

void TRecordRowStream::Open(QSqlDatabase db, const QString& sql, const QVariantList& values,
                            int infoIndex) {
    Close();
    infoIndex_ = infoIndex;
    if (!db.isOpen())
        throw TRecordError(infoIndex, QStringLiteral("site database not open"));
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    bool ok = query->prepare(sql);
    for (const QVariant& value : values)
        query->addBindValue(value);
    ok = ok && query->exec();
    if (!ok)
        throw TRecordError(infoIndex, query->lastError().text());
    const QSqlRecord record = query->record();
    for (int i = 0; i < record.count(); ++i)
        columns_.append({record.fieldName(i).toUpper(), i});
    std::sort(columns_.begin(), columns_.end());
    query_ = std::move(query);
}

const TRecordRow* TRecordRowStream::Next() {
    if (!query_)
        return nullptr;
    if (!query_->next()) {
        const QSqlError error = query_->lastError();
        Close();
        if (error.isValid())
            throw TRecordError(infoIndex_, error.text());
        return nullptr;
    }
    if (row_.size() == columns_.size() && row_.isDetached()) {
        // The entries are the columns in the same order: each takes its new value in place.
        auto entry = row_.begin();
        for (const auto& column : columns_)
            (entry++).value() = query_->value(column.second);
    } else {
        // The first row, or the previous one was kept by the caller: a row of its own, built by
        // appending in key order (the kept row never changes).
        row_ = TRecordRow();
        for (const auto& [name, i] : columns_)
            row_.insert(row_.cend(), name, query_->value(i));
    }
    return &row_;
}

void TRecordRowStream::Close() {
    if (query_)
        query_->finish();
    query_.reset();
    columns_.clear();
    row_.clear();
}

} // namespace tess
