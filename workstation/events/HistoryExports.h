#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tess {

class HistoryRowStore;

// The three exports of the history grid. Each writes the header row (except the XML) and the
// rows as shown; a file that cannot be written throws `TessalineError` with the reason.
class HistoryExports {
public:
    enum Format { Text, Spreadsheet, Xml };

    // The save dialog's default extension and its filter: string resource 33, 34 or 35 of the
    // language formatted with the lower-case and the upper-case pattern.
    static QString DefaultExtension(Format format);
    static QString Filter(Format format, int languageOffset);
    // The same filter as a file dialog reads it: "Document texte (*.txt *.TXT)".
    static QString DialogFilter(Format format, int languageOffset);

    // Unicode text (UTF-16, byte order mark), fields separated by ';', quoted when they hold a
    // ';', a quote or a line break, lines ended by CR LF.
    static void WriteText(const QString& path, const QStringList& headers,
                          const QList<QStringList>& rows);
    static void WriteText(const QString& path, const QStringList& headers,
                          const HistoryRowStore& rows);
    // The sheet's name: the date and time as the workstation writes them, "dd/MM/yyyy
    // hh:mm:ss", with the characters a sheet name refuses replaced by '-'.
    static QString SheetName(const QDateTime& at);
    // One workbook, one sheet named by `sheetName` (made acceptable to a spreadsheet).
    static void WriteSpreadsheet(const QString& path, const QString& sheetName,
                                 const QStringList& headers, const QList<QStringList>& rows);
    static void WriteSpreadsheet(const QString& path, const QString& sheetName,
                                 const QStringList& headers, const HistoryRowStore& rows);
    // What the operator is told once an export is written: "Exportation terminée" and the
    // number of events written, in the process language. `limit` is the search's limit when
    // "Limiter les résultats" was checked; when the rows written reach it, the limit may have
    // left events of the search out, and the text says so and how to export them all.
    static constexpr int DoneTextNumber = 150;
    static constexpr int DoneAtLimitTextNumber = 151;
    static QString DoneText(qsizetype written, std::optional<int> limit);

    // "xmllist", one "xmlrecord" per row, "Col0" to "Col8" per cell, empty cells left out.
    static void WriteXml(const QString& path, const QList<QStringList>& rows);
    static void WriteXml(const QString& path, const HistoryRowStore& rows);

    // The rows of an export, handed over one at a time (row 0 first): each is written before
    // the next is asked for.
    using RowAt = std::function<QStringList(qsizetype row)>;

private:
    static void WriteText(const QString& path, const QStringList& headers, qsizetype count,
                          const RowAt& rowAt);
    static void WriteSpreadsheet(const QString& path, const QString& sheetName,
                                 const QStringList& headers, qsizetype count, const RowAt& rowAt);
    static void WriteXml(const QString& path, qsizetype count, const RowAt& rowAt);
};

} // namespace tess
