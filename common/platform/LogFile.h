#pragma once

#include <QDateTime>
#include <QString>

namespace tess {

// A program log: each line is the date and time, a tab, the text and CR LF. The file is
// created when missing; a failing write never stops the program (the line is lost).
class LogFile {
public:
    explicit LogFile(QString path) : path_(std::move(path)) {}

    bool Append(const QString& text) const;
    bool Append(const QString& text, const QDateTime& when) const;
    const QString& Path() const { return path_; }

    static QString FormatLine(const QString& text, const QDateTime& when);

private:
    QString path_;
};

} // namespace tess
