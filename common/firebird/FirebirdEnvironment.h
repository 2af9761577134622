#pragma once

#include "common/platform/FolderAccount.h"

#include <QString>
#include <functional>
#include <sys/types.h>

namespace tess {

// Firebird's embedded engine reads its configuration from the folder named by FIREBIRD and
// shares database files between processes only in SuperClassic mode, through one lock folder.
// Prepare() must run before the first connection of a process: it sets FIREBIRD to the
// programs' own configuration root (TESSALINE_FIREBIRD_ROOT, else "firebird" beside the
// program, else the one made by the build) unless it is set, and FIREBIRD_LOCK to the lock
// folder once that folder has passed CheckLockFolder.
//
// The engine creates and rewrites its lock files in that folder by name, following symbolic
// links, and as root gives them to the firebird account: a folder that another account can write
// (or swap, through a folder above it) lets that account aim those writes at any file. So the
// embedded engine runs only on a lock folder of the account's own (root's own for root), which
// no other account can write or replace; accounts that share databases (the installed service,
// the gateway and the operators) reach them through the Firebird server, which alone writes its
// lock files.
class FirebirdEnvironment {
public:
    // The account a lock folder is checked for. Tests stand for other accounts through it.
    using Account = FolderAccount;

    // The first call decides for the whole process; later calls do nothing. A refused lock
    // folder (or data folder, when the lock folder lies outside it) is told on standard error and
    // in `logName` in the data folder, and FIREBIRD_LOCK then names a path where no lock file can
    // be made, so that every embedded attachment fails instead of writing through the folder (a
    // server prefix needs no lock folder). No other folder is taken instead: two lock folders on
    // one database file corrupt it; the same folder may be taken later (`JudgeRefusalAgain`).
    // Machine settings that name a server (`DatabaseLocal`) send every database through it: then,
    // unless FIREBIRD_LOCK is set, no lock folder is checked or made, and FIREBIRD_LOCK names that
    // same path where nothing can be made.
    static void Prepare(const QString& logName = QStringLiteral("Tessaline.log"));
    // Prepare()'s decision, taken again at each call (tests): sets FIREBIRD_LOCK and returns the
    // refusal's sentence, empty when none. A FIREBIRD_LOCK inherited from a program that had no
    // folder to give names none here.
    static QString DecideLockFolder();
    // What Prepare() told of a refused lock folder (the folder, why, and the server to share),
    // in the language of the process when Prepare() ran; empty when the folder was taken (then,
    // or by a later judgement) or Prepare() has not run. A program shows it where an operator
    // looks: the engine's own error then names only the path that stands for the refused folder.
    static QString Refusal();
    // The sentence of a refused folder: the folder and the problem CheckLockFolder gave.
    static QString RefusalText(const QString& folder, const QString& problem);
    // The Firebird client installs its own SIGINT and SIGTERM handlers at a process's first
    // attachment, and on those signals shuts itself down, closing every connection. Called after
    // Prepare() and before the program installs its TerminationSignals, this makes the client
    // install them now, so that the program's handlers, installed next, stay in place.
    static void SettleClientSignals();
    // In place of SettleClientSignals when Prepare() refused the lock folder: the client's
    // one-time set-up waits for the first attachment through a folder taken (`ClientCallComing`),
    // and `afterwards` then runs at once on that thread (the program puts its own handlers back).
    static void DeferClientSignals(std::function<void()> afterwards);
    // Before a call of the client: the set-up deferred runs first, once, and from then on the
    // engine of this process has its lock folder fixed.
    static void ClientCallComing();
    // The engine reads FIREBIRD_LOCK once, at the client's first call in the process, and keeps
    // it for the process's life; before that call nothing stops another judgement. A folder that
    // Prepare() refused is judged again (the same folder, by the same checks): empty once it is
    // taken (FIREBIRD_LOCK names it, `Refusal()` is empty), else the refusal; after a call of the
    // client, the refusal and what the operator must do (restart the program once the folder is
    // right). Empty when nothing was refused. Any thread.
    static QString JudgeRefusalAgain();
    // Ends the Firebird client of this process and the embedded engine it loaded, for a program
    // whose attachments are over for the rest of its run: the engine's files that it keeps
    // open after the last detachment (in the lock folder `fb_init` and the trace files) are
    // closed. No attachment can be made in the process afterwards. False when the client did
    // not end within `waitMs`.
    static bool EndEngine(int waitMs = 5000);
    static QString Root();
    // FIREBIRD_LOCK when set, else "firebird-lock" in the data folder: every program and script
    // of the machine names the same folder, or embedded access by several processes breaks.
    static QString LockFolder();
    // Makes the folder when it is missing, then checks it: empty when it may serve as the lock
    // folder, else why not. The path is walked one folder at a time through descriptors
    // (SafeFolderPath), and the folder made and given its owner and mode through its own
    // descriptor. No folder of the path may be replaced by another account: each belongs to root
    // or to the account, and no other account may write it (its group only when that is the
    // account's own group), but a sticky one (such as /tmp) above a folder of root's or the
    // account's own; a link is followed only where no other account could have placed it (never
    // by root, never the lock folder itself). The folder itself is the account's own and written
    // by nobody else: neither its group nor every account. A missing one is made 0700 (root's
    // for root). The suite's group is trusted nowhere on the way. The refusal names the folder at
    // fault and its owner by name, and ends on the Firebird server as the way to share the
    // databases between accounts.
    static QString CheckLockFolder(const QString& folder);
    static QString CheckLockFolder(const QString& folder, const Account& account);
    // The data folder by the same rules (its owner root or the account), when the lock folder
    // lies elsewhere (FIREBIRD_LOCK): the engine opens the databases in it by name. Empty when it
    // may serve (a missing one is made later by the account, below a folder that passed), else why
    // not, naming it.
    static QString CheckDataFolder(const QString& folder, const Account& account);

private:
    // The folder judged: taken back when the engine left it so, checked, the data folder too
    // when the lock folder lies outside it; FIREBIRD_LOCK set to it, else to the refusal's path
    // and the refusal returned.
    static QString JudgeLockFolder(const QString& folder);
};

} // namespace tess
