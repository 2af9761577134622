#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

private:
    static bool WriteWorkbook(const QString& path, const QString& sheetName,
                              const QList<QStringList>& rows);
};

} // namespace tess
