#include "workstation/reports/SpreadsheetWriter.h"

#include <QFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#include <xlsxwriter.h>

namespace tess {

QString SpreadsheetWriter::SheetName(const QString& wanted) {
    QString name = wanted;
    for (QChar& c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('-');
    }
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Feuil1") : name;
}

bool SpreadsheetWriter::Write(const QString& path, const QString& sheetName,
                              const QList<QStringList>& rows) {
    // The workbook is written under a free name beside `path` and takes its name only once
    // whole: closing a workbook writes it even after a refused cell, and a write that fails
    // part way must not leave a workbook cut short in place of the file the operator chose.
    QString partial;
    {
        QTemporaryFile reserve(path + QStringLiteral(".XXXXXX"));
        if (!reserve.open())
            return false;
        partial = reserve.fileName();
    } // removed again: the writer creates the file itself, with the usual permissions
    const bool written = WriteWorkbook(partial, sheetName, rows);
    std::error_code error;
    if (written) {
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(partial).toStdString()),
                                std::filesystem::path(QFile::encodeName(path).toStdString()),
                                error);
        if (!error)
            return true;
    }
    QFile::remove(partial);
    return false;
}

bool SpreadsheetWriter::WriteWorkbook(const QString& path, const QString& sheetName,
                                      const QList<QStringList>& rows) {
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new(file.constData());
    if (!workbook)
        return false;
    const QByteArray sheet = SheetName(sheetName).toUtf8();
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.constData());
    bool ok = worksheet != nullptr;
    for (int r = 0; ok && r < rows.size(); ++r) {
        for (int c = 0; ok && c < rows[r].size(); ++c) {
            if (rows[r][c].isEmpty())
                continue;
            const QByteArray text = rows[r][c].toUtf8();
            ok = worksheet_write_string(worksheet, lxw_row_t(r), lxw_col_t(c), text.constData(),
                                        nullptr) == LXW_NO_ERROR;
        }
    }
    // Closing writes the file; it also frees the workbook when a cell failed.
    const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
    return ok && closed;
}

} // namespace tess
