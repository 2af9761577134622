/*
 * Splits log bytes into lines and decodes each by itself, dropping carriage returns.
 */
#include "notification/ServiceLogText.h"

#include "common/platform/CodePage1252.h"

#include <QStringList>

namespace tess {

QString ServiceLogText::DecodeLine(QByteArrayView line) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isValidUtf8())
        return QString::fromUtf8(line);
    return CodePage1252::Decode(line.toByteArray());
}

QString ServiceLogText::Decode(const QByteArray& bytes, bool cut) {
    qsizetype start = 0;
    if (cut) {
        const qsizetype end = bytes.indexOf('\n');
        // A cut part without any line end holds no whole line, so nothing is shown.
        if (end < 0)
            return {};
        start = end + 1;
    }
    QStringList lines;
    // "a\nb\n" gives "a\nb": the last line end adds no empty line.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        lines << DecodeLine(QByteArrayView(bytes).sliced(start, end - start));
        start = end + 1;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tess
