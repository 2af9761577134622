/*
 * Keeps rows of texts in one UTF-8 buffer and finds them again by their start offsets. Append
 * records where a row begins before adding its bytes; the readers take the span up to the next
 * start, or to the buffer's end for the last row, and walk it from zero byte to zero byte.
 */
#include "workstation/events/HistoryRowStore.h"

#include <cstring>

namespace tess {

void HistoryRowStore::Clear() {
    text_ = QByteArray();
    starts_ = std::vector<qsizetype>();
}

void HistoryRowStore::Append(const QString* cells, int count) {
    starts_.push_back(text_.size());
    for (int i = 0; i < count; ++i) {
        text_.append(cells[i].toUtf8());
        text_.append('\0');
    }
}

const char* HistoryRowStore::Begin(qsizetype row) const {
    return text_.constData() + starts_[size_t(row)];
}

const char* HistoryRowStore::End(qsizetype row) const {
    return text_.constData() + (row + 1 < Size() ? starts_[size_t(row) + 1] : text_.size());
}

int HistoryRowStore::ColumnCount(qsizetype row) const {
    if (row < 0 || row >= Size())
        return 0;
    int count = 0;
    for (const char* at = Begin(row); at < End(row); ++at)
        count += *at == '\0' ? 1 : 0;
    return count;
}

QString HistoryRowStore::Cell(qsizetype row, int column) const {
    if (row < 0 || row >= Size() || column < 0)
        return QString();
    const char* at = Begin(row);
    const char* const end = End(row);
    // With the cells "a" and "bc", column 1 starts at offset 2, while column 2 reaches the row's
    // end at 5 and reads as empty. memchr cannot miss, since Append ends every cell with a zero.
    for (int skip = 0; skip < column && at < end; ++skip)
        at = static_cast<const char*>(std::memchr(at, '\0', size_t(end - at))) + 1;
    if (at >= end)
        return QString();
    return QString::fromUtf8(at, qsizetype(std::strlen(at)));
}

QStringList HistoryRowStore::Row(qsizetype row) const {
    QStringList cells;
    if (row < 0 || row >= Size())
        return cells;
    for (const char* at = Begin(row); at < End(row);) {
        const qsizetype length = qsizetype(std::strlen(at));
        cells << QString::fromUtf8(at, length);
        at += length + 1;
    }
    return cells;
}

} // namespace tess
