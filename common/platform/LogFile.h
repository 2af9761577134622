#pragma once

#include <QDateTime>
#include <QString>

namespace tess {

// A program log: each line is the date and time, a tab, the text and CR LF. The file is
// created when missing, 0640, or 0660 in a folder its group shares (setgid and written by the
// group: the installed data folder, whose logs every account of the suite writes; a 0640 log of
// the account's own there is given 0660 at its next line); a failing write never stops the program
// (the line is lost), and is told once on the standard error while it lasts (`FileProblems`).
//
// The log is written through `LinkSafeFolder`: a link named after it, dangling or not, a named
// pipe, a folder or a hard link is neither followed nor written through, and the line is lost. A
// log that root creates in a folder another account owns is given to that account and the folder's
// group, so that the folder's owner (the service's account) goes on writing it.
//
// The log grows within a bound: the line that would take it past `limitBytes` first renames it
// with ".1" appended (the previous ".1" goes), and a new log starts; at most twice the bound
// on the disk. Where the rename cannot be made (a folder at the ".1" name), the log starts
// again empty, and that is told. Every program writing the same log rotates it once: the
// writers take the file's lock around the check and the line. The lock is waited for a moment
// only (a writer holds it for its line): any account that may read the log may hold it, so
// while another process keeps it the lines go in without waiting, and the log is turned over
// (renamed, without the lock) by the line that would take it past twice its bound: whoever
// holds the lock, the log and its previous file stay within twice the bound each.
class LogFile {
public:
    static constexpr qint64 DefaultLimitBytes = 10 * 1024 * 1024;

    // `limitBytes` 0: never turned over. `synced`: each line is on the disk (`fdatasync`) before
    // `Append` returns true, for a file whose lines stand for data nothing else keeps.
    explicit LogFile(QString path, qint64 limitBytes = DefaultLimitBytes, bool synced = false)
        : path_(std::move(path)), limitBytes_(limitBytes), synced_(synced) {}

    bool Append(const QString& text) const;
    bool Append(const QString& text, const QDateTime& when) const;
    const QString& Path() const { return path_; }
    // The name the log takes when it reaches its bound.
    static QString PreviousPath(const QString& path) { return path + QStringLiteral(".1"); }

    static QString FormatLine(const QString& text, const QDateTime& when);

private:
    bool AppendLine(const QByteArray& line) const;
    bool Unwritten(int error) const;
    bool Write(int fd, const QByteArray& line) const;

    QString path_;
    qint64 limitBytes_;
    bool synced_ = false;
};

} // namespace tess
