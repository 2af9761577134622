#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tess {

// Writes a table of texts as a spreadsheet file (one sheet, every cell a text), through
// libxlsxwriter. The exports of the users and of the events write their grids with it.
class SpreadsheetWriter {
public:
    // The sheet name a spreadsheet accepts: the characters it may not hold ([ ] : * ? / \)
    // replaced by '-', at most 31 characters, never empty.
    static QString SheetName(const QString& wanted);
    // Writes `rows` (row 0 first, column 0 first) into a new file at `path`, replacing it;
    // false when the file could not be written, and a file already at `path` is then left as
    // it was.
    static bool Write(const QString& path, const QString& sheetName,
                      const QList<QStringList>& rows);
    // The same for `rowCount` rows handed over one at a time by `rowAt` (row 0 first): each
    // row goes to disk before the next is asked for, so a sheet of a million rows is never
    // held whole, neither by the caller nor by the writer.
    using RowAt = std::function<QStringList(qsizetype row)>;
    static bool Write(const QString& path, const QString& sheetName, qsizetype rowCount,
                      const RowAt& rowAt);

private:
    static bool WriteWorkbook(const QString& path, const QString& sheetName, qsizetype rowCount,
                              const RowAt& rowAt);
};

} // namespace tess
