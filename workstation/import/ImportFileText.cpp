#include "workstation/import/ImportFileText.h"

#include "common/platform/CodePage1252.h"

#include <QFile>
#include <QStringDecoder>

namespace tess {

QString ImportFileText::Decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return CodePage1252::Decode(bytes);
}

bool ImportFileText::Read(const QString& path, QString& text, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    text = Decode(bytes);
    return true;
}

QStringList ImportFileText::Lines(const QString& text) {
    // A text without a line feed (the suite's own user export) ends its lines at carriage
    // returns; in any other the line feed ends a line, and a carriage return only when it
    // stands just before it, alone or with others (a carriage return inside a cell stays there).
    const QChar end = text.contains(QLatin1Char('\n')) ? QLatin1Char('\n') : QLatin1Char('\r');
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype stop = text.indexOf(end, start);
        if (stop < 0)
            stop = text.size();
        QString line = text.mid(start, stop - start);
        // Every carriage return before the line feed: a CR LF file converted again ends its
        // lines with CR CR LF.
        while (end == QLatin1Char('\n') && line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
        start = stop + 1;
    }
    return lines;
}

QStringList ImportFileText::Fields(const QString& line, QChar separator) {
    QStringList fields;
    qsizetype start = 0;
    while (start < line.size()) {
        const qsizetype end = line.indexOf(separator, start);
        if (end < 0) {
            fields << line.mid(start);
            break;
        }
        fields << line.mid(start, end - start);
        start = end + 1;
    }
    return fields;
}

} // namespace tess
