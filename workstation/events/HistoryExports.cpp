/*
 * Writes history rows to UTF-16 text, a spreadsheet or XML, and builds the texts of the save
 * dialog and of the closing message. The public overloads wrap a list or a row store in a
 * row-reading function and pass it to one private writer per format, which pulls the rows in
 * order. Text and XML go through a `WholeFile` that is opened, written and then committed, and a
 * failure at any of these steps throws before the commit takes effect. The spreadsheet is handed
 * to `SpreadsheetWriter`, whose failure is turned into the same kind of exception.
 */
#include "workstation/events/HistoryExports.h"

#include "common/platform/ExceptionChain.h"
#include "common/platform/WholeFile.h"
#include "common/texts/StringResources.h"
#include "workstation/events/HistoryRowStore.h"
#include "workstation/reports/SpreadsheetWriter.h"

#include <QStringConverter>
#include <QXmlStreamWriter>

namespace tess {

namespace {

// Resources 33 "Document texte", 34 the spreadsheet, 35 "Document XML".
constexpr int kFirstFilter = 33;

// Indexed by `Format`, so the order must follow the enum. The filter resources are numbered in
// that same order from `kFirstFilter`.
const char* const kExtensions[] = {"txt", "xlsx", "xml"};

// The file named with why it could not be written.
[[noreturn]] void Refuse(const QString& path, const WholeFile& file) {
    // The reason is read from the file object, so this must be called while the object that failed
    // still exists.
    throw TessalineError(QStringLiteral("%1 : %2").arg(path, file.Reason()));
}

void Open(const QString& path, WholeFile& file) {
    if (!file.Open())
        Refuse(path, file);
}

// The earlier file stays unless every byte is on the disk.
void Commit(const QString& path, WholeFile& file) {
    if (!file.Commit())
        Refuse(path, file);
}

// Leaves a plain field untouched. Otherwise it doubles the inner quotes and wraps the whole: a"b;c
// becomes "a""b;c".
QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString HistoryExports::DefaultExtension(Format format) {
    return QString::fromLatin1(kExtensions[format]);
}

QString HistoryExports::Filter(Format format, int languageOffset) {
    const QString pattern = QStringLiteral("*.") + DefaultExtension(format);
    // The resource holds two "%s": the lower-case pattern, then the upper-case one.
    QString filter = StringResources::Localised(kFirstFilter + format, languageOffset);
    // Each pass fills the first "%s" still left. For text, the first pass puts in *.txt, which
    // holds no "%s" itself, so the second pass finds the other placeholder and puts in *.TXT. A
    // resource with fewer placeholders is returned with what could be filled.
    for (const QString& value : {pattern, pattern.toUpper()}) {
        const qsizetype at = filter.indexOf(QStringLiteral("%s"));
        if (at >= 0)
            filter.replace(at, 2, value);
    }
    return filter;
}

QString HistoryExports::DialogFilter(Format format, int languageOffset) {
    const QString pattern = QStringLiteral("*.") + DefaultExtension(format);
    // Keeps what stands before the first '|', then cuts at the first '(' so that the patterns
    // already in the description are not shown twice when they are added again below.
    QString description = Filter(format, languageOffset).section(QLatin1Char('|'), 0, 0);
    const qsizetype open = description.indexOf(QLatin1Char('('));
    if (open >= 0)
        description.truncate(open);
    return description.trimmed() + QStringLiteral(" (") + pattern + QLatin1Char(' ') +
           pattern.toUpper() + QLatin1Char(')');
}

// Reaching the limit is enough to warn: with a limit of 500, 500 rows give the longer text and 499
// the plain one. Without a limit the plain text is always used.
QString HistoryExports::DoneText(qsizetype written, std::optional<int> limit) {
    if (limit && written >= *limit)
        return StringResources::Localised(DoneAtLimitTextNumber).arg(written).arg(*limit);
    return StringResources::Localised(DoneTextNumber).arg(written);
}

void HistoryExports::WriteText(const QString& path, const QStringList& headers,
                               const QList<QStringList>& rows) {
    // The function holds `rows` by reference, which is sound because the writer has finished with
    // it before this call returns.
    WriteText(path, headers, rows.size(), [&rows](qsizetype row) { return rows[row]; });
}

void HistoryExports::WriteText(const QString& path, const QStringList& headers,
                               const HistoryRowStore& rows) {
    WriteText(path, headers, rows.Size(), [&rows](qsizetype row) { return rows.Row(row); });
}

void HistoryExports::WriteText(const QString& path, const QStringList& headers, qsizetype count,
                               const RowAt& rowAt) {
    WholeFile file(path);
    Open(path, file);
    // Written a line at a time: the file is never held whole in memory.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // All lines share the one encoder, which puts the byte order mark before the first line only.
    // An encoder made for each line would repeat the mark throughout the file.
    const auto line = [&path, &file, &encoder](const QStringList& cells) {
        QStringList fields;
        for (const QString& cell : cells)
            fields << CsvField(cell);
        const QByteArray bytes =
            encoder.encode(fields.join(QLatin1Char(';')) + QStringLiteral("\r\n"));
        if (!file.Write(bytes))
            Refuse(path, file);
    };
    // Written before the loop, so an export without rows still holds its header line.
    line(headers);
    for (qsizetype row = 0; row < count; ++row)
        line(rowAt(row));
    Commit(path, file);
}

QString HistoryExports::SheetName(const QDateTime& at) {
    return SpreadsheetWriter::SheetName(at.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

void HistoryExports::WriteSpreadsheet(const QString& path, const QString& sheetName,
                                      const QStringList& headers, const QList<QStringList>& rows) {
    WriteSpreadsheet(path, sheetName, headers, rows.size(),
                     [&rows](qsizetype row) { return rows[row]; });
}

void HistoryExports::WriteSpreadsheet(const QString& path, const QString& sheetName,
                                      const QStringList& headers, const HistoryRowStore& rows) {
    WriteSpreadsheet(path, sheetName, headers, rows.Size(),
                     [&rows](qsizetype row) { return rows.Row(row); });
}

// Asks for one row more than the data holds: 3 data rows make 4 sheet rows, where sheet row 0 is
// the headers and sheet row 1 is `rowAt(0)`.
void HistoryExports::WriteSpreadsheet(const QString& path, const QString& sheetName,
                                      const QStringList& headers, qsizetype count,
                                      const RowAt& rowAt) {
    // The header row, then the rows one at a time.
    const bool written = SpreadsheetWriter::Write(
        path, SpreadsheetWriter::SheetName(sheetName), count + 1,
        [&headers, &rowAt](qsizetype row) { return row == 0 ? headers : rowAt(row - 1); });
    // The writer reports only success or failure, so the message carries a fixed reason in place
    // of a system one.
    if (!written)
        throw TessalineError(QString::fromUtf8("%1 : écriture impossible").arg(path));
}

void HistoryExports::WriteXml(const QString& path, const QList<QStringList>& rows) {
    WriteXml(path, rows.size(), [&rows](qsizetype row) { return rows[row]; });
}

void HistoryExports::WriteXml(const QString& path, const HistoryRowStore& rows) {
    WriteXml(path, rows.Size(), [&rows](qsizetype row) { return rows.Row(row); });
}

// Streams the records straight to the file's device, one row in memory at a time. With no rows the
// document is still complete, with an empty root element.
void HistoryExports::WriteXml(const QString& path, qsizetype count, const RowAt& rowAt) {
    WholeFile file(path);
    Open(path, file);
    QXmlStreamWriter xml(&file.Device());
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("xmllist"));
    for (qsizetype index = 0; index < count; ++index) {
        // Elements are numbered by column, not by how many were written: the row "a", "", "c"
        // gives Col0 and Col2, so a reader can still tell which column a value came from.
        const QStringList row = rowAt(index);
        xml.writeStartElement(QStringLiteral("xmlrecord"));
        for (qsizetype column = 0; column < row.size(); ++column)
            if (!row[column].isEmpty())
                xml.writeTextElement(QStringLiteral("Col%1").arg(column), row[column]);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // The stream writer does not stop at a failed write, it only remembers it. The check must
    // therefore come after the last element and before the commit, or a truncated document could
    // replace the earlier file.
    if (xml.hasError())
        throw TessalineError(QStringLiteral("%1 : %2").arg(path, file.Device().errorString()));
    Commit(path, file);
}

} // namespace tess
