#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace tess {

// The text of a user import file and its cutting into lines and fields, shared by the mapping
// page (the line it shows) and the record builder (every data line), so both read the same
// fields.
class ImportFileText {
public:
    // The file's bytes as text: by its byte-order mark (UTF-8, UTF-16 little or big endian,
    // the mark itself dropped), else as UTF-8 when the bytes are valid UTF-8, else as
    // Windows-1252 (the spreadsheets' "CSV" of a French Windows).
    static QString Decode(const QByteArray& bytes);

    // Reads and decodes a file; false with the system's reason in `error` when it cannot be
    // opened or read.
    static bool Read(const QString& path, QString& text, QString& error);

    // The lines of a text. In a text that holds a line feed, each line is ended by a line feed,
    // every carriage return just before it dropped with it (CR LF is one end, CR CR LF too), as
    // those ending the text; a carriage return anywhere else stays in its line (a cell may hold
    // one). A text without any line feed (the suite's own user export)
    // ends its lines at carriage returns. Text after the last line end is a last line only
    // when it is not empty; an empty line between two line ends is a line.
    static QStringList Lines(const QString& text);

    // The fields of a line, cut at every separator: each separator ends one field, which may
    // be empty; the text after the last separator is a last field only when it is not empty
    // ("a;;b;" gives a, an empty field and b; an empty line gives no field). Nothing else is
    // interpreted: quotes and blanks stay in the fields.
    static QStringList Fields(const QString& line, QChar separator);
};

} // namespace tess
