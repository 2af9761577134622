#pragma once

#include "common/firebird/LockFolderWatch.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace tess {

// What a program that attaches through the embedded engine does with its lock folder, in one
// place: every embedded attachment goes through `MayAttach` first and is told by `Attached`;
// `Lost` is checked on a timer and before writes. Once the folder (or a lock file of this
// process in it) was removed or replaced, `Lost` detaches everything through the caller's
// `detachAll` at once and gives one line naming the folder; from then on `MayAttach` refuses
// until the folder at the path passes `FirebirdEnvironment::CheckLockFolder`, and only then
// holds and watches it anew. A refusal is told once, not at each attempt.
//
// Not thread-safe: one thread attaches, checks and detaches.
class LockFolderGuard {
public:
    using Detach = std::function<void()>;

    // `folder` empty: `FirebirdEnvironment::LockFolder()`, read at the first attachment.
    explicit LockFolderGuard(QString folder = QString());

    // Before an attachment of `database`: true at once for a server prefix and while the folder
    // held is unchanged; a folder lost is let go after `detachAll` (nothing may stay attached
    // through it), and the folder at its path is taken only when it passes the checks. False
    // with the refusal's line in `error`.
    bool MayAttach(const QString& database, QString& error, const Detach& detachAll);
    // After an attachment that went through: its lock files are watched from now on.
    void Attached(const QString& database);
    // After a detachment: the files of the databases closed are no longer this process's.
    void Detached();
    // True once when the folder was lost since it was held: `detachAll` has run, `line` tells
    // it. False while nothing changed, and again until `MayAttach` took a folder anew.
    bool Lost(QString& line, const Detach& detachAll);
    // Lost and not yet taken anew.
    bool IsLost() const { return lostTold_; }

    // Told the line of a lost folder and that of a refusal (once for refusals alike).
    void SetTold(std::function<void(const QString& line)> told) { told_ = std::move(told); }
    // The translation of the guard's own lines (French by default).
    void SetWords(std::function<QString(const QString&)> words) { words_ = std::move(words); }
    const LockFolderWatch& Watch() const { return watch_; }
    // The folder watched (or to be watched), for the lines.
    QString Folder() const;

    static QString RefusedText();
    // Closes a connection so that nothing of its attachment stays behind: its transaction
    // rolled back, and an attachment that the engine kept (a live query still holds a
    // transaction of its own, and the client refuses to detach it) ended by force. The lock
    // table of a lost folder goes with the last attachment of its database in the process.
    static void Close(QSqlDatabase db);
    // The same for the named connection when it is open, told to the guard as a detachment.
    void CloseConnection(const QString& connectionName);
    // Lost now, or earlier and not yet taken anew; `detachAll` runs when it is lost now.
    bool LostOrStillLost(const Detach& detachAll);

private:
    QString Words(const QString& french) const { return words_ ? words_(french) : french; }

    LockFolderWatch watch_;
    bool lostTold_ = false;
    QString refused_;
    std::function<void(const QString&)> told_;
    std::function<QString(const QString&)> words_;
};

} // namespace tess
