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

    // Stops every attachment without detaching (each later call on them fails), while a lost
    // folder's detachment waits for a folder the engine can use at the path.
    void SetHalt(Detach halt) { halt_ = std::move(halt); }
    // Told the line of a lost folder and that of a refusal (once for refusals alike).
    void SetTold(std::function<void(const QString& line)> told) { told_ = std::move(told); }
    // The translation of the guard's own lines (French by default).
    void SetWords(std::function<QString(const QString&)> words) { words_ = std::move(words); }
    const LockFolderWatch& Watch() const { return watch_; }
    // The process named by the last `MayAttach` refused for a lock table held elsewhere (the
    // one that has it open), else 0.
    pid_t Holder() const { return holder_; }
    // The folder watched (or to be watched), for the lines.
    QString Folder() const;

    static QString RefusedText();
    // The line while another process still holds a lock table of the folder lost: the folder
    // as %1, the process as %2.
    static QString HeldText();
    // The line of a folder at the path that the engine cannot use: the folder as %1, why as %2.
    static QString UnusableFolderText();
    // Closes a connection so that nothing of its attachment stays behind: its transaction
    // rolled back, and an attachment that the engine kept (a live query still holds a
    // transaction of its own, and the client refuses to detach it) ended by force. The lock
    // table of a lost folder goes with the last attachment of its database in the process.
    static void Close(QSqlDatabase db);
    // Stops a connection's attachment without detaching: every later call on it fails (the
    // halt of a lost folder's detachment that must wait).
    static void Stop(const QSqlDatabase& db);
    // The same for the named connection when it is open, told to the guard as a detachment.
    void CloseConnection(const QString& connectionName);
    // Nothing is attached through the guard and nothing will be again in this process: the
    // folder held and the lock tables kept at a loss are let go, so that no descriptor of the
    // process stays on the folder or in it.
    void Release();
    // Lost now, or earlier and not yet taken anew; `detachAll` runs when it is lost now.
    bool LostOrStillLost(const Detach& detachAll);

    // The folder at the path as the engine makes it anew when it lets a lost folder's lock table
    // go (as root given to its own account, as another account open to the account's group)
    // taken back: made this account's alone, and what no program holds in it and the engine
    // could not use (a link, a file this account may not open) removed. Run after a loss, and at
    // start: a program stopped before it attached again left the folder so. Empty, else why it
    // cannot serve, in `words` (French when unset).
    static QString MakeRight(const QString& folder,
                             const std::function<QString(const QString&)>& words = {});

private:
    // The part of a refusal for a file of the folder that this account cannot open and another
    // program holds: the file as %1, its owner as %2.
    static QString UnusableText();
    // Why the engine could not use the folder at `path` now, empty when it can: it needs to
    // read, write and search it, or to make it in its parent. At the last detachment of a
    // database it looks at the folder again (to remove the lock table by name), and a folder it
    // cannot use there ends the process (an exception thrown out of a destructor, which no
    // handler can catch).
    QString Unusable(const QString& path) const;
    // Runs the pending detachment once the folder at the path is one the engine can use; until
    // then stops the attachments through `halt_` and gives false.
    bool DetachWhenUsable(const Detach& detachAll);
    // True when no other process works on `database` through another lock table than the one
    // of the folder at the path; else false with the line in `error`.
    bool Beside(const QString& database, QString& error);
    // False with `line` in `error`, told once for refusals alike.
    bool Refuse(const QString& line, QString& error);
    QString Words(const QString& french) const { return words_ ? words_(french) : french; }

    LockFolderWatch watch_;
    bool lostTold_ = false;
    bool detachPending_ = false;
    Detach halt_;
    QString refused_;
    pid_t holder_ = 0;
    std::function<void(const QString&)> told_;
    std::function<QString(const QString&)> words_;
};

} // namespace tess
