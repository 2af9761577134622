#include "workstation/reports/SpreadsheetWriter.h"

#include <QFile>
#include <QFileInfo>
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
    return Write(path, sheetName, rows.size(), [&rows](qsizetype row) { return rows[row]; });
}

bool SpreadsheetWriter::Write(const QString& path, const QString& sheetName, qsizetype rowCount,
                              const RowAt& rowAt) {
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
    const bool written = WriteWorkbook(partial, sheetName, rowCount, rowAt);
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
                                      qsizetype rowCount, const RowAt& rowAt) {
    const QByteArray file = QFile::encodeName(path);
    // Constant memory: every row goes to the sheet's scratch file once the next one starts,
    // strings inline. The scratch file lies beside the workbook (already removed from its
    // folder while it is written), not in a temporary folder that may live in memory.
    QByteArray scratch = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch.data();
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook)
        return false;
    const QByteArray sheet = SheetName(sheetName).toUtf8();
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.constData());
    bool ok = worksheet != nullptr;
    for (qsizetype r = 0; ok && r < rowCount; ++r) {
        const QStringList cells = rowAt(r);
        for (int c = 0; ok && c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;
            const QByteArray text = cells[c].toUtf8();
            ok = worksheet_write_string(worksheet, lxw_row_t(r), lxw_col_t(c), text.constData(),
                                        nullptr) == LXW_NO_ERROR;
        }
    }
    // Closing writes the file; it also frees the workbook when a cell failed.
    const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
    return ok && closed;
}

} // namespace tess
