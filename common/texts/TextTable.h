#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

namespace tess {

// A numbered text table as the programs ship it: UTF-8, one entry a line, the number, a TAB and
// the text, with the escapes \n (line feed), \t (tab) and \\ (backslash) so that texts ending in
// a line break or a blank survive editing. Lines starting with "#" and blank lines are comments.
class TextTable {
public:
    TextTable() = default;

    // Reads a table from its file contents; a line without a number is skipped.
    static TextTable Parse(const QByteArray& contents);
    // Reads a table from a file or a Qt resource (":/texts/..."); an unreadable file gives an
    // empty table, so that a program missing its texts still runs and shows empty texts.
    static TextTable Load(const QString& path);

    // Undoes the escapes of one entry; an unknown escape is kept as written.
    static QString Unescape(QStringView text);
    // Calls `line` with the key and the value of each line "key<TAB>value" of a table file
    // (UTF-8, CR LF or LF, lines empty or starting with '#' passed over, a line without a key
    // passed over); the value is still escaped.
    static void ForEachLine(const QByteArray& contents,
                            const std::function<void(QStringView key, QStringView value)>& line);

    bool Contains(int number) const { return texts_.contains(number); }
    // The text stored at the number; the empty text when there is none.
    QString Text(int number) const { return texts_.value(number); }
    // One more than the highest number, 0 for an empty table.
    int Span() const { return span_; }
    qsizetype Size() const { return texts_.size(); }

private:
    QHash<int, QString> texts_;
    int span_ = 0;
};

} // namespace tess
