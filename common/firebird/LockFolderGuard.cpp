#include "common/firebird/LockFolderGuard.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/FirebirdStatementSet.h"
#include "common/platform/FileDescriptor.h"
#include "common/platform/FolderAccount.h"
#include "common/platform/LinkSafeFolder.h"

#include <QFile>
#include <QFileInfo>

#include <ibase.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

bool IsHeld(const std::vector<LockFolderWatch::HeldLock>& locks, const struct stat& info) {
    for (const LockFolderWatch::HeldLock& lock : locks)
        if (lock.device == info.st_dev && lock.inode == info.st_ino)
            return true;
    return false;
}

} // namespace

LockFolderGuard::LockFolderGuard(QString folder) : watch_(std::move(folder)) {}

QString LockFolderGuard::RefusedText() {
    return QStringLiteral("Dossier des verrous Firebird refusé : %1 : %2");
}

QString LockFolderGuard::Folder() const {
    return watch_.Folder().isEmpty() ? FirebirdEnvironment::LockFolder() : watch_.Folder();
}

QString LockFolderGuard::HeldText() {
    return QStringLiteral("Table des verrous Firebird du dossier perdu encore tenue par le "
                          "processus %2, bases détachées jusqu'à ce qu'il la quitte : %1");
}

bool LockFolderGuard::MayAttach(const QString& database, QString& error, const Detach& detachAll) {
    holder_ = 0;
    if (!LockFolderWatch::IsEmbedded(database))
        return true;
    // A change not told yet is told here, whichever way it is found.
    QString line;
    Lost(line, detachAll);
    if (!lostTold_)
        return Beside(database, error);
    // Nothing goes on through the folder lost: its lock tables are let go with the last
    // attachment, and the next attachment makes them anew in the folder at the path.
    if (!DetachWhenUsable(detachAll))
        return Refuse(Words(UnusableFolderText()).arg(Folder(), Unusable(Folder())), error);
    // A process still working on a lock table of the folder lost would go on beside the one
    // the next attachment makes: two lock managers on one database.
    const pid_t holder = watch_.LostTableHolder();
    if (holder != 0) {
        holder_ = holder;
        return Refuse(Words(HeldText()).arg(Folder()).arg(holder), error);
    }
    const QString folder = Folder();
    QString problem = MakeRight(folder, words_);
    if (problem.isEmpty())
        problem = FirebirdEnvironment::CheckLockFolder(folder);
    if (problem.isEmpty() && !Unusable(folder).isEmpty())
        return Refuse(Words(UnusableFolderText()).arg(folder, Unusable(folder)), error);
    if (!problem.isEmpty())
        return Refuse(Words(RefusedText()).arg(folder, problem), error);
    if (!Beside(database, error))
        return false;
    lostTold_ = false;
    watch_.ClearLost();
    return true;
}

bool LockFolderGuard::Beside(const QString& database, QString& error) {
    // Another process attached through a lock table that no longer lies in the folder: the
    // next attachment would make another beside it, two lock managers on one database.
    const pid_t other = watch_.OtherTableHolder(database);
    if (other != 0) {
        // The lock names the process that took it, which may have ended since, its descriptor
        // kept by a program it started: the one that holds it is named.
        struct stat info {};
        holder_ = ::stat(QFile::encodeName(database).constData(), &info) == 0
                      ? LockFolderWatch::LockHolder(other, info.st_dev, info.st_ino)
                      : other;
        return Refuse(Words(HeldText()).arg(Folder()).arg(holder_), error);
    }
    refused_.clear();
    return true;
}

QString LockFolderGuard::UnusableFolderText() {
    return QStringLiteral("Dossier des verrous Firebird %1 %2 : bases arrêtées sans écriture, "
                          "détachées dès qu'il sera utilisable");
}

QString LockFolderGuard::UnusableText() {
    return QStringLiteral("fichier %1 de %2, que ce compte ne peut ouvrir, tenu par un autre "
                          "programme");
}

QString LockFolderGuard::Unusable(const QString& path) const {
    const QByteArray folder = QFile::encodeName(path);
    struct stat info {};
    if (::stat(folder.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) && ::faccessat(AT_FDCWD, folder.constData(),
                                                    R_OK | W_OK | X_OK, AT_EACCESS) == 0
                   ? QString()
                   : Words(QStringLiteral(
                               "que ce compte ne peut utiliser (propriétaire %1, mode %2)"))
                         .arg(FolderAccount::Name(info.st_uid))
                         .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    return errno == ENOENT &&
                   ::faccessat(AT_FDCWD, parent.constData(), W_OK | X_OK, AT_EACCESS) == 0
               ? QString()
               : Words(QStringLiteral("que ce compte ne peut créer"));
}

QString LockFolderGuard::MakeRight(const QString& folder,
                                   const std::function<QString(const QString&)>& words) {
    const LinkSafeFolder held(folder);
    if (!held.IsOpen())
        return {};
    const FileDescriptor dir(
        ::openat(held.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!dir.IsOpen() || ::fstat(dir.Get(), &info) != 0)
        return {};
    const uid_t self = ::geteuid();
    const passwd* engine = ::getpwnam("firebird");
    const bool engineMade = self == 0 && engine && info.st_uid == engine->pw_uid;
    const uid_t engineUid = engine ? engine->pw_uid : static_cast<uid_t>(-1);
    // Another account's folder is not this program's to change: the checks refuse it.
    if (info.st_uid != self && !engineMade)
        return {};
    // Made by the engine as root (given to its account) or by this account (0770): this
    // account's alone before anything in it is looked at, so nothing more is placed there.
    if (engineMade && ::fchown(dir.Get(), 0, 0) != 0)
        return {};
    // A folder every account may write, or one its group shares (setgid), is not made right
    // nor emptied but refused by the checks: anything could have been placed in it.
    if (!engineMade && ((info.st_mode & S_IWOTH) != 0 ||
                        (info.st_mode & (S_IWGRP | S_ISGID)) == (S_IWGRP | S_ISGID)))
        return {};
    if ((engineMade || (info.st_mode & S_IWGRP) != 0) && ::fchmod(dir.Get(), 0700) != 0)
        return {};
    // What the engine could not use or should not follow, unless a program holds it: a link,
    // anything but a file of one name, a file this account may not open (an administrator's
    // program leaves its files to the engine's account, 0660). The engine makes them anew.
    const std::vector<LockFolderWatch::HeldLock> locks = LockFolderWatch::HeldLocks();
    const int listed = ::openat(dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries)
        return {};
    QString problem;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat file {};
        if (::fstatat(dir.Get(), name.constData(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISDIR(file.st_mode))
            continue;
        // Only this account's files and those this process holds (as root, the engine gives
        // its files to its own account): another account's file, placed while the folder was
        // open to it or left by a program of the engine's account (an administrator's `isql-fb`
        // that may still have it open), would be a lock table shared with that account.
        // As root the engine gives the files it makes to its own account: such a file that
        // processes of this account alone hold (another program of the suite attached beside
        // this one) is theirs, and kept.
        const auto heldByThisAccountAlone = [&](const struct stat& target) {
            bool held = false;
            for (const LockFolderWatch::HeldLock& lock : locks) {
                if (lock.device != target.st_dev || lock.inode != target.st_ino)
                    continue;
                struct stat process {};
                const QByteArray proc = "/proc/" + QByteArray::number(lock.pid);
                if (::stat(proc.constData(), &process) != 0 || process.st_uid != self)
                    return false;
                held = true;
            }
            return held;
        };
        const auto ownFile = [&](const struct stat& target) {
            return target.st_uid == self ||
                   LockFolderWatch::HeldHere(target.st_dev, target.st_ino) ||
                   (self == 0 && target.st_uid == engineUid && heldByThisAccountAlone(target));
        };
        // The trace sessions' file (fb_trace_<suffix>) takes no lock: the engine names it in its
        // trace storage (fb12_trace) and opens it at each attachment, so it goes with that
        // storage. Removed under a running engine, every later attachment of every program of
        // the folder fails (the notification program started beside the workstation's own
        // engine, as root, whose files are the engine's account's).
        const auto traceOfOwnStorage = [&] {
            struct stat storage {};
            return name.startsWith("fb_trace_") &&
                   ::fstatat(dir.Get(), "fb12_trace", &storage, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISREG(storage.st_mode) && storage.st_uid == file.st_uid && ownFile(storage);
        };
        const bool own = ownFile(file) || traceOfOwnStorage();
        const bool usable = own && S_ISREG(file.st_mode) && file.st_nlink == 1 &&
                            ::faccessat(dir.Get(), name.constData(), R_OK | W_OK,
                                        AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
        if (usable)
            continue;
        if (!IsHeld(locks, file))
            ::unlinkat(dir.Get(), name.constData(), 0);
        else if (problem.isEmpty())
            problem = (words ? words(UnusableText()) : UnusableText())
                          .arg(QFile::decodeName(name), FolderAccount::Name(file.st_uid));
    }
    ::closedir(entries);
    return problem;
}

bool LockFolderGuard::Refuse(const QString& line, QString& error) {
    // Nothing is attached until the folder fits: told once, not at each attempt.
    error = line;
    if (error != refused_ && told_)
        told_(error);
    refused_ = error;
    return false;
}

void LockFolderGuard::Attached(const QString& database) {
    if (!LockFolderWatch::IsEmbedded(database))
        return;
    watch_.Record();
    // Another process came through a lost folder while this attachment was made.
    if (watch_.OtherTableHolder(database) != 0)
        watch_.MarkAstray();
}

void LockFolderGuard::Detached() {
    if (watch_.IsHeld() && !lostTold_)
        watch_.Record();
}

bool LockFolderGuard::Lost(QString& line, const Detach& detachAll) {
    if (lostTold_) {
        DetachWhenUsable(detachAll);
        return false;
    }
    if (watch_.Check() == LockFolderWatch::Change::None)
        return false;
    lostTold_ = true;
    // The tables of this process, which others that attached through them may still hold.
    watch_.KeepLost();
    watch_.Forget();
    detachPending_ = true;
    const bool detached = DetachWhenUsable(detachAll);
    line = Words(LockFolderWatch::LostText()).arg(Folder());
    if (!detached)
        line +=
            QStringLiteral(" ; ") + Words(UnusableFolderText()).arg(Folder(), Unusable(Folder()));
    if (told_)
        told_(line);
    return true;
}

bool LockFolderGuard::DetachWhenUsable(const Detach& detachAll) {
    if (!detachPending_)
        return true;
    // Detaching now would end the process in the engine: the attachments are only stopped
    // (every call on them fails) until the folder at the path is one the engine can use.
    if (!Unusable(Folder()).isEmpty()) {
        if (halt_)
            halt_();
        return false;
    }
    if (detachAll)
        detachAll();
    detachPending_ = false;
    return true;
}

void LockFolderGuard::Close(QSqlDatabase db) {
    if (!db.isOpen())
        return;
    isc_db_handle handle = FirebirdStatementSet::AttachmentOf(db);
    db.rollback();
    // The driver forgets its handle whether the detachment went through or not.
    db.close();
    if (handle == 0)
        return;
    // A handle the client no longer knows was detached. Any other answer (the attachment's
    // id, or "connection shutdown" when the detachment was refused for a transaction still
    // open) leaves it to end here.
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32];
    if (isc_database_info(status, &handle, sizeof items, items, sizeof answer, answer) != 0 &&
        status[1] == isc_bad_db_handle)
        return;
    // The engine rolls back its transactions and ends it; the client then lets the handle go.
    fb_cancel_operation(status, &handle, fb_cancel_abort);
    isc_detach_database(status, &handle);
}

void LockFolderGuard::Stop(const QSqlDatabase& db) {
    isc_db_handle handle = db.isOpen() ? FirebirdStatementSet::AttachmentOf(db) : 0;
    if (handle == 0)
        return;
    ISC_STATUS_ARRAY status{};
    fb_cancel_operation(status, &handle, fb_cancel_abort);
}

void LockFolderGuard::CloseConnection(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return;
    Close(db);
    Detached();
}

void LockFolderGuard::Release() {
    watch_.ClearLost();
    watch_.Forget();
}

bool LockFolderGuard::LostOrStillLost(const Detach& detachAll) {
    QString line;
    return Lost(line, detachAll) || IsLost();
}

} // namespace tess
