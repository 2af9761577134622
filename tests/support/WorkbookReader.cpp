/*
 * Reads an .xlsx file as what it is, a zip archive of XML parts. The whole file is loaded, its
 * archive is unpacked into a map from part name to bytes, and the parts are then parsed from
 * memory. The shared strings must be listed before the sheet is walked, since its cells may refer
 * to them by position. The first failure in opening or unpacking ends the reading with `error` set
 * and `ok` still false.
 */
#include "tests/support/WorkbookReader.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zlib.h>

namespace tess::test {

namespace {

// Little-endian number of `size` bytes, at most 4, taken from the last byte down: 50 4B 05 06
// gives 0x06054b50. The caller keeps `at + size` inside the array.
quint32 Le(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The entries of a zip archive by name, inflated: the central directory's sizes and offsets
// (a local header may leave its sizes to a trailing descriptor).
bool Unzip(const QByteArray& zip, QHash<QString, QByteArray>& entries, QString& error) {
    // The end record takes 22 bytes, plus an archive comment of unknown length, so its signature
    // is sought backwards: with a 5-byte comment it is found at size - 27. Input shorter than 22
    // bytes starts below zero and is refused at once.
    qsizetype end = zip.size() - 22;
    while (end >= 0 && Le(zip, end, 4) != 0x06054b50)
        --end;
    if (end < 0) {
        error = QStringLiteral("not a zip archive");
        return false;
    }
    const quint32 count = Le(zip, end + 10, 2);
    qsizetype at = Le(zip, end + 16, 4);
    for (quint32 n = 0; n < count; ++n) {
        if (at + 46 > zip.size() || Le(zip, at, 4) != 0x02014b50) {
            error = QStringLiteral("broken central directory");
            return false;
        }
        const quint32 method = Le(zip, at + 10, 2);
        const quint32 packed = Le(zip, at + 20, 4);
        const quint32 size = Le(zip, at + 24, 4);
        const quint32 nameLength = Le(zip, at + 28, 2);
        const quint32 skipped = Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
        const qsizetype local = Le(zip, at + 42, 4);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // Moves to the next directory entry before the `continue` below can skip the rest;
        // `skipped` is the extra field and the comment that follow the name.
        at += 46 + nameLength + skipped;

        // The local header repeats the name and has an extra field of its own length, so both
        // lengths are read there. With `local` 0, the 15-byte name "xl/workbook.xml" and no extra
        // field, the data starts at 45.
        const qsizetype data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
        const QByteArray stored = zip.mid(data, packed);
        if (method == 0) {
            entries.insert(name, stored);
            continue;
        }
        if (method != 8) {
            error = QStringLiteral("compression method %1").arg(method);
            return false;
        }
        QByteArray plain(qsizetype(size), '\0');
        z_stream stream{};
        // Negative window bits select raw deflate: zip entries carry no zlib header or checksum.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            error = QStringLiteral("inflate");
            return false;
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
        stream.avail_in = uInt(stored.size());
        stream.next_out = reinterpret_cast<Bytef*>(plain.data());
        stream.avail_out = uInt(plain.size());
        // One call must finish the entry, as the output buffer has the full size given by the
        // directory. Anything but Z_STREAM_END means damaged data or a wrong size.
        const int result = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (result != Z_STREAM_END) {
            error = QStringLiteral("%1: inflate failed").arg(name);
            return false;
        }
        entries.insert(name, plain);
    }
    return true;
}

// The text of every <t> under each <si> of the shared strings.
QStringList SharedStrings(const QByteArray& xml) {
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        // Each <si> opens a slot even if it stays empty, because cells refer to strings by
        // position. The several <t> of a formatted string are joined in that slot.
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            strings << QString();
        else if (reader.isStartElement() && reader.name() == QLatin1String("t") &&
                 !strings.isEmpty())
            strings.last() += reader.readElementText();
    }
    return strings;
}

// "B12" -> column 1.
int ColumnOf(const QString& reference) {
    int column = 0;
    for (QChar c : reference) {
        if (!c.isLetter())
            break;
        // Base 26 with digits 1 to 26, hence the final - 1: "AB3" goes 1, then 1 * 26 + 2 = 28,
        // and gives column 27.
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return column - 1;
}

} // namespace

Workbook Workbook::Read(const QString& path) {
    Workbook workbook;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        workbook.error = file.errorString();
        return workbook;
    }
    QHash<QString, QByteArray> entries;
    if (!Unzip(file.readAll(), entries, workbook.error))
        return workbook;

    QXmlStreamReader book(entries.value(QStringLiteral("xl/workbook.xml")));
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet"))
            workbook.sheetNames << book.attributes().value(QLatin1String("name")).toString();
    }
    const QStringList shared = SharedStrings(entries.value(QStringLiteral("xl/sharedStrings.xml")));

    QXmlStreamReader sheet(entries.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QString type;
    int column = 0;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("row")) {
            workbook.rows << QStringList();
        } else if (sheet.name() == QLatin1String("c") && !workbook.rows.isEmpty()) {
            type = sheet.attributes().value(QLatin1String("t")).toString();
            column = ColumnOf(sheet.attributes().value(QLatin1String("r")).toString());
        } else if ((sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("t")) &&
                   !workbook.rows.isEmpty()) {
            QString text = sheet.readElementText();
            // For type "s" the cell holds a position in the shared strings, not its text; a
            // position outside the list gives an empty text.
            if (type == QLatin1String("s"))
                text = shared.value(text.toInt());
            QStringList& row = workbook.rows.last();
            // Cells left out of the XML are filled in here: a row whose first cell is C1 grows to
            // three texts, the first two empty.
            while (row.size() <= column)
                row << QString();
            row[column] = text;
        }
    }
    // A part absent from the archive is parsed as empty XML, which the reader reports as an error,
    // so the workbook and sheet parts are required. The shared strings are not checked, and a
    // workbook without them can still be read.
    workbook.ok = !book.hasError() && !sheet.hasError();
    if (!workbook.ok)
        workbook.error = book.hasError() ? book.errorString() : sheet.errorString();
    return workbook;
}

} // namespace tess::test
