#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tess {

// The rows of a history search, held compactly: every cell's text in UTF-8 ended by a zero
// byte, all rows one after the other in one buffer, and where each row starts. A million rows
// of nine cells take about their texts' size, not an object per cell.
class HistoryRowStore {
public:
    void Clear();
    // Appends one row; a cell's zero characters, which no column holds, would end it early.
    void Append(const QString* cells, int count);
    void Append(const QStringList& cells) { Append(cells.constData(), int(cells.size())); }

    qsizetype Size() const { return qsizetype(starts_.size()); }
    bool IsEmpty() const { return starts_.empty(); }
    int ColumnCount(qsizetype row) const;
    // Empty past the row's last cell.
    QString Cell(qsizetype row, int column) const;
    QStringList Row(qsizetype row) const;

private:
    // The bytes of `row`: [begin, end).
    const char* Begin(qsizetype row) const;
    const char* End(qsizetype row) const;

    QByteArray text_;
    std::vector<qsizetype> starts_;
};

} // namespace tess
