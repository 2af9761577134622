/*
 * Turns the bytes of a tab-separated file into a hash from number to text. Load reads the file and
 * hands it to Parse, which gets its lines from ForEachLine and unescapes each value. ForEachLine
 * leaves keys as text, so it also serves tables that are not keyed by number.
 */
#include "common/texts/TextTable.h"

#include <QFile>
#include <QtGlobal>

namespace tess {

void TextTable::ForEachLine(const QByteArray& contents,
                            const std::function<void(QStringView key, QStringView value)>& line) {
    // The views given to the callback point into this string, so a callback must copy what it
    // keeps.
    const QString all = QString::fromUtf8(contents);
    for (QStringView text : QStringView(all).split(u'\n')) {
        if (text.endsWith(u'\r'))
            text.chop(1);
        if (text.isEmpty() || text.startsWith(u'#'))
            continue;
        const qsizetype tab = text.indexOf(u'\t');
        // -1 means no tab and 0 an empty key.
        if (tab <= 0)
            continue;
        line(text.left(tab), text.mid(tab + 1));
    }
}

TextTable TextTable::Parse(const QByteArray& contents) {
    TextTable table;
    ForEachLine(contents, [&table](QStringView key, QStringView value) {
        bool ok = false;
        const int number = key.toInt(&ok);
        if (!ok)
            return;
        // When a number occurs twice, the later line wins.
        table.texts_.insert(number, Unescape(value));
        if (number >= table.span_)
            table.span_ = number + 1;
    });
    return table;
}

TextTable TextTable::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Text table %s cannot be read: %s", qPrintable(path),
                 qPrintable(file.errorString()));
        return {};
    }
    return Parse(file.readAll());
}

QString TextTable::Unescape(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == text.size()) {
            result += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'n')
            result += u'\n';
        else if (next == u't')
            result += u'\t';
        else if (next == u'\\')
            result += u'\\';
        else {
            result += c;
            result += next;
        }
        // Steps over the escaped character, so that an escaped backslash followed by n does not
        // become a line feed.
        ++i;
    }
    return result;
}

} // namespace tess
