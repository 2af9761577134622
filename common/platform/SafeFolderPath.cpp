/*
 * Walks a path from "/" one name at a time, opening each folder inside the one already held, and
 * stops at the first fault. The names still to walk wait in a queue: a symbolic link that may be
 * followed puts its target's names at the front, and an absolute target or a ".." starts again
 * from "/". The constructor does the whole walk, which ends either with the folder held, its path
 * and its stat data, or with a fault that can be put into words.
 */
#include "common/platform/SafeFolderPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// As the kernel's own bound on links followed in one path.
constexpr int MaxLinks = 40;

// Goes through the parts backwards so that they end up in order: "a/./b" put before "c" gives a,
// b, c. Empty parts and "." are dropped, while ".." is kept for the walk to deal with.
void PushFront(std::deque<QByteArray>& rest, const QByteArray& path) {
    const QList<QByteArray> parts = path.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        if (!part->isEmpty() && *part != ".")
            rest.push_front(*part);
}

// Without the case for "/", a folder directly below it would read "//tmp".
QString Joined(const QString& parent, const QByteArray& name) {
    return (parent == QLatin1String("/") ? QString() : parent) + QLatin1Char('/') +
           QFile::decodeName(name);
}

} // namespace

SafeFolderPath::SafeFolderPath(const QString& folder, const FolderAccount& account,
                               const Options& options) {
    Walk(folder, account, options);
}

// Only to be called when open. IsOpen is false afterwards, while Info and Path keep their values.
LinkSafeFolder SafeFolderPath::Release() {
    LinkSafeFolder folder = std::move(*folder_);
    folder_.reset();
    return folder;
}

// Letting go of the held folder makes IsOpen false, so a walk cut short never passes for a result.
// `error` comes by value: the caller's errno is read before the folder is let go, which could
// change it.
void SafeFolderPath::Fail(Fault fault, const QString& folder, bool above, uid_t owner, int error) {
    folder_.reset();
    fault_ = fault;
    faultFolder_ = folder;
    faultAbove_ = above;
    faultOwner_ = owner;
    error_ = error;
}

void SafeFolderPath::Walk(const QString& folder, const FolderAccount& account,
                          const Options& options) {
    const bool root = account.uid == 0;
    root_ = root;
    std::deque<QByteArray> rest;
    // cleanPath resolves any ".." of the request by its text alone, before a link is looked at.
    PushFront(rest, QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())));
    // No name is left when "/" itself is asked for, and it is refused.
    if (rest.empty())
        return Fail(Fault::NotFolder, QStringLiteral("/"), false);

    // Whether `child`, in `parent`, may be replaced by an account the walker does not trust: the
    // fault names the folder that lets it happen.
    const auto check = [&](const struct stat& parent, const QString& parentPath,
                           const struct stat& child, const QString& childPath, bool last) {
        // A folder's owner can change its mode at will, so ownership is looked at before the write
        // bits.
        if (!account.TrustsOwner(parent.st_uid) && !account.TrustsGroup(parent.st_gid)) {
            Fail(Fault::Owner, parentPath, true, parent.st_uid);
            return false;
        }
        // Mode 0775 is a fault only when the group is not trusted; 0777 is one whatever the group,
        // and is reported as writable by all even when the group bit counts too.
        const bool groupWrites = (parent.st_mode & S_IWGRP) && !account.TrustsGroup(parent.st_gid);
        const bool allWrite = parent.st_mode & S_IWOTH;
        if (!groupWrites && !allWrite)
            return true;
        // In a sticky folder nobody but its owner (and root) may move an entry.
        if (parent.st_mode & S_ISVTX) {
            // In a /tmp of mode 1777 the entry's owner decides: the account's own folder passes,
            // another account's is the fault, and then the entry is named rather than /tmp.
            if (account.TrustsOwner(child.st_uid))
                return true;
            Fail(Fault::Owner, childPath, !last, child.st_uid);
            return false;
        }
        Fail(allWrite ? Fault::WorldWritable : Fault::GroupWritable, parentPath, true);
        return false;
    };
    // Lets go of the folder held so far and fills `info` for "/"; a caller that restarts in
    // mid-walk has to set `walked` back as well.
    const auto start = [this](struct stat& info) {
        folder_.emplace(QStringLiteral("/"));
        return folder_->IsOpen() && ::fstat(folder_->Descriptor(), &info) == 0;
    };

    struct stat currentInfo {};
    if (!start(currentInfo))
        return Fail(Fault::CannotMake, QStringLiteral("/"), false, 0, errno);
    QString walked = QStringLiteral("/");
    int links = 0;
    while (!rest.empty()) {
        const QByteArray name = rest.front();
        rest.pop_front();
        const bool last = rest.empty();
        if (name == "..") {
            // Only a link's target holds one: the walk starts again from "/" down to the folder
            // above, checking each again.
            const QByteArray up = QFile::encodeName(QFileInfo(walked).path());
            // With /a/b walked, ".." queues "a" before the remaining names, so the walk comes back
            // down to /a. At "/" nothing is queued and the walk stays there.
            if (!start(currentInfo))
                return Fail(Fault::CannotMake, walked, !last, 0, errno);
            walked = QStringLiteral("/");
            PushFront(rest, up);
            continue;
        }
        const QString path = Joined(walked, name);
        const LinkSafeFolder& current = *folder_;
        struct stat named {};
        bool exists = current.Stat(name, named);
        if (!exists && errno == ENOENT && options.make) {
            // Nothing is made in a folder that another account could change: what this walk
            // makes is the account's own.
            struct stat made {};
            // Only the owner is filled in, as `check` reads nothing else of the child.
            made.st_uid = account.uid;
            if (!check(currentInfo, walked, made, path, last))
                return;
            const LinkSafeFolder making(current, name, LinkSafeFolder::Missing::Create,
                                        last ? 0700 : options.parentMode);
            if (!making.IsOpen())
                return Fail(Fault::CannotMake, path, !last, 0, making.Error());
            // Runs before the folder is looked at again, so the checks below and `Info()` see the
            // owner and mode it set.
            if (last && options.setUpMade)
                options.setUpMade(current.Descriptor(), name);
            exists = current.Stat(name, named);
        }
        if (!exists)
            return Fail(Fault::CannotMake, path, !last, 0, errno);
        if (S_ISLNK(named.st_mode)) {
            // Followed only where nobody but root and this account could have put it, and
            // never by root nor for the folder itself.
            const bool folderSafe =
                account.TrustsOwner(currentInfo.st_uid) &&
                (!(currentInfo.st_mode & (S_IWGRP | S_IWOTH)) ||
                 ((currentInfo.st_mode & S_ISVTX) && account.TrustsOwner(named.st_uid)));
            // The count comes last in the condition, so only links otherwise accepted add to it;
            // the 41st is refused, which also ends a loop of links.
            if (root || last || !folderSafe || ++links > MaxLinks)
                return Fail(Fault::Link, path, !last);
            char target[PATH_MAX];
            const ssize_t size =
                ::readlinkat(current.Descriptor(), name.constData(), target, sizeof target);
            // readlinkat cuts a long target without an error, so a buffer filled to the end may
            // hold only part of it and is refused.
            if (size <= 0 || size == static_cast<ssize_t>(sizeof target))
                return Fail(Fault::Link, path, !last);
            const QByteArray to(target, static_cast<qsizetype>(size));
            // A relative target starts from the folder that holds the link, which is still the one
            // held. In /a, a link to "../c" with "d" still to walk queues "..", "c", "d" and leads
            // to /c/d.
            PushFront(rest, to);
            if (to.startsWith('/')) {
                if (!start(currentInfo))
                    return Fail(Fault::CannotMake, path, !last, 0, errno);
                walked = QStringLiteral("/");
            }
            continue;
        }
        if (!S_ISDIR(named.st_mode))
            return Fail(Fault::NotFolder, path, !last);
        LinkSafeFolder next(current, name);
        struct stat info {};
        // The name may have changed hands since it was looked at, so what is checked from here on
        // is the folder actually opened. ELOOP means that a link has taken its place.
        if (!next.IsOpen() || ::fstat(next.Descriptor(), &info) != 0)
            return Fail(next.IsOpen()           ? Fault::CannotMake
                        : next.Error() == ELOOP ? Fault::Link
                                                : Fault::CannotMake,
                        path, !last, 0, next.IsOpen() ? errno : next.Error());
        if (!check(currentInfo, walked, info, path, last))
            return;
        // This destroys the folder that `current` refers to, so `current` must not be used after
        // it.
        folder_.emplace(std::move(next));
        currentInfo = info;
        walked = path;
    }
    // Set only at the end of a full walk: after a fault the path stays empty and the stat data
    // zero.
    info_ = currentInfo;
    path_ = walked;
}

QString SafeFolderPath::FaultText(const Translate& translate) const {
    // The French text is what `translate` looks up, before any value is put in, so a translation
    // has to keep its %1 and %2.
    const auto text = [&translate](const char* french) {
        return translate ? translate(french) : QString::fromUtf8(french);
    };
    QString problem;
    switch (fault_) {
    case Fault::None:
        return QString();
    case Fault::Link:
        problem = text("lien symbolique");
        break;
    case Fault::NotFolder:
        problem = text("n'est pas un dossier");
        break;
    case Fault::Owner:
        problem = text("appartient au compte %1, ni root ni ce compte")
                      .arg(FolderAccount::Name(faultOwner_));
        break;
    case Fault::GroupWritable:
    case Fault::WorldWritable:
        // Root shares no folder of its path with any other account.
        problem = root_ && faultAbove_ ? text("modifiable par d'autres comptes que root")
                  : fault_ == Fault::GroupWritable
                      ? text("modifiable par les comptes de son groupe")
                      : text("modifiable par tous les comptes");
        break;
    case Fault::CannotMake:
        problem =
            text("impossible à créer (%1)").arg(QString::fromLocal8Bit(std::strerror(error_)));
        break;
    }
    // Gives for example "dossier parent /srv : modifiable par tous les comptes". Both values go in
    // with one call, so a "%2" in a folder's name is not taken for a place to fill.
    return faultAbove_ ? text("dossier parent %1 : %2").arg(faultFolder_, problem) : problem;
}

} // namespace tess
