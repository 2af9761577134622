#include "common/platform/PrivateFolder.h"

#include "common/platform/FolderAccount.h"
#include "common/platform/SafeFolderPath.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why `info` is no folder of this account alone, empty when it is.
QString NotOwnProblem(const struct stat& info) {
    if (info.st_uid != ::geteuid())
        return QStringLiteral("appartient au compte %1, ni ce compte")
            .arg(FolderAccount::Name(info.st_uid));
    if (info.st_mode & 077)
        return QStringLiteral("mode %1, pas 0700")
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

// The folder `name` in `parent`, made 0700 when missing; it must be this account's, no link,
// and (`alone`) open to no other account, else -1 and `problem`.
int OwnChild(int parent, const QByteArray& name, bool alone, QString* problem) {
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("impossible à créer (%1)").arg(SystemText(errno));
        return -1;
    }
    const int fd =
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat named {};
        const int error = errno;
        if (::fstatat(parent, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0)
            *problem = S_ISLNK(named.st_mode)    ? QStringLiteral("lien symbolique")
                       : !S_ISDIR(named.st_mode) ? QStringLiteral("n'est pas un dossier")
                                                 : SystemText(error);
        else
            *problem = SystemText(error);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *problem = SystemText(errno);
        ::close(fd);
        return -1;
    }
    // An older version made its folders with the umask's rights: this account's own are closed.
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) && alone && ::fchmod(fd, 0700) == 0)
        info.st_mode &= ~static_cast<mode_t>(077);
    QString wrong = NotOwnProblem(info);
    if (!alone && info.st_uid == ::geteuid() && !(info.st_mode & 022))
        wrong.clear();
    if (!wrong.isEmpty()) {
        *problem = wrong;
        ::close(fd);
        return -1;
    }
    return fd;
}

QString HomeOfThisAccount() {
    for (std::size_t size = 1024; size <= (1u << 20); size *= 4) {
        std::vector<char> buffer(size);
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), size, &found);
        if (error == ERANGE)
            continue;
        if (error == 0 && found && found->pw_dir && *found->pw_dir)
            return QFile::decodeName(found->pw_dir);
        break;
    }
    return qEnvironmentVariable("HOME");
}

QByteArray HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name)
        return "localhost";
    QByteArray host(name);
    host.replace('/', '_');
    return host;
}

} // namespace

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), problem_(std::move(other.problem_)) {
    other.fd_ = -1;
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(path_, other.path_);
    std::swap(problem_, other.problem_);
    return *this;
}

PrivateFolder::~PrivateFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

PrivateFolder PrivateFolder::Refused(const QString& problem) {
    PrivateFolder folder;
    folder.problem_ = problem;
    return folder;
}

PrivateFolder PrivateFolder::RuntimeFrom(const QString& runtimeDir, const QString& userRunDir,
                                         const QString& home) {
    QStringList refusals;
    // A session's runtime folder: the account's own, 0700, on a path only root and the account
    // may change.
    QStringList candidates;
    if (!runtimeDir.isEmpty())
        candidates << runtimeDir;
    if (!userRunDir.isEmpty() && userRunDir != runtimeDir)
        candidates << userRunDir;
    for (const QString& candidate : candidates) {
        const SafeFolderPath walked(candidate, FolderAccount::AloneOfThisProcess());
        QString problem = walked.IsOpen() ? NotOwnProblem(walked.Info()) : walked.FaultText();
        int fd = -1;
        if (problem.isEmpty())
            fd = OwnChild(walked.Descriptor(), "tessaline", true, &problem);
        if (fd >= 0) {
            PrivateFolder folder;
            folder.fd_ = fd;
            folder.path_ = walked.Path() + QStringLiteral("/tessaline");
            return folder;
        }
        // A missing /run/user folder (no session of the account) is no fault worth telling.
        if (walked.IsOpen() || walked.FaultFound() != SafeFolderPath::Fault::CannotMake ||
            candidate == runtimeDir)
            refusals << candidate + QStringLiteral(" : ") + problem;
    }
    // Else a folder of the account's home (its data folder for the service's account, shared
    // with the suite's group, whence the trust in that group on the way there).
    if (!home.isEmpty()) {
        const SafeFolderPath walked(home, FolderAccount::OfThisProcess());
        const QByteArray runName = "tessaline-run-" + HostName();
        QString problem = walked.IsOpen() ? QString() : walked.FaultText();
        if (walked.IsOpen() && walked.Info().st_uid != ::geteuid())
            problem = QStringLiteral("appartient au compte %1, ni ce compte")
                          .arg(FolderAccount::Name(walked.Info().st_uid));
        QString at = home;
        if (problem.isEmpty()) {
            at = walked.Path() + QStringLiteral("/.cache");
            const int cache = OwnChild(walked.Descriptor(), ".cache", false, &problem);
            if (cache >= 0) {
                at += QLatin1Char('/') + QFile::decodeName(runName);
                const int fd = OwnChild(cache, runName, true, &problem);
                ::close(cache);
                if (fd >= 0) {
                    PrivateFolder folder;
                    folder.fd_ = fd;
                    folder.path_ = at;
                    return folder;
                }
            }
        }
        refusals << at + QStringLiteral(" : ") + problem;
    }
    return Refused(QStringLiteral("Aucun dossier d'exécution sûr pour ce compte : %1")
                       .arg(refusals.join(QStringLiteral(" ; "))));
}

PrivateFolder PrivateFolder::Runtime(const QString& sub) {
    const QString userRun = QStringLiteral("/run/user/%1").arg(::geteuid());
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    PrivateFolder base =
        RuntimeFrom(runtime, runtime == userRun ? QString() : userRun, HomeOfThisAccount());
    if (!base.IsOpen()) {
        static std::once_flag told;
        std::call_once(told, [&base] {
            const QString program = QCoreApplication::instance()
                                        ? QCoreApplication::applicationName()
                                        : QStringLiteral("Tessaline");
            std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(base.Problem()));
        });
        return base;
    }
    return sub.isEmpty() ? std::move(base) : base.Below(sub);
}

PrivateFolder PrivateFolder::Below(const QString& sub) const {
    if (fd_ < 0)
        return Refused(problem_);
    PrivateFolder folder;
    folder.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    folder.path_ = path_;
    for (const QString& name : sub.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString problem;
        folder.path_ += QLatin1Char('/') + name;
        const int next = OwnChild(folder.fd_, QFile::encodeName(name), true, &problem);
        if (next < 0)
            return Refused(folder.path_ + QStringLiteral(" : ") + problem);
        ::close(folder.fd_);
        folder.fd_ = next;
    }
    return folder;
}

int PrivateFolder::OpenFile(const QByteArray& name, bool truncate) const {
    if (fd_ < 0) {
        errno = ENOENT;
        return -1;
    }
    // O_NOFOLLOW: a link is refused (ELOOP), dangling or not, even where O_CREAT would make its
    // target; O_NONBLOCK: a named pipe does not hold the program.
    constexpr int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat named {};
        const bool exists = ::fstatat(fd_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists || (S_ISREG(named.st_mode) && named.st_nlink == 1)) {
            const int fd = ::openat(fd_, name.constData(), flags, 0600);
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                info.st_uid == ::geteuid()) {
                if (truncate && ::ftruncate(fd, 0) != 0) {
                    ::close(fd);
                    return -1;
                }
                return fd;
            }
            if (fd >= 0)
                ::close(fd);
        }
        // Something else under the name: removed, never opened.
        if (!Remove(name))
            break;
    }
    errno = EPERM;
    return -1;
}

bool PrivateFolder::Remove(const QByteArray& name) const {
    if (fd_ < 0)
        return false;
    if (::unlinkat(fd_, name.constData(), 0) == 0)
        return true;
    return errno == EISDIR && ::unlinkat(fd_, name.constData(), AT_REMOVEDIR) == 0;
}

QList<QByteArray> PrivateFolder::Names(const QByteArray& suffix) const {
    QList<QByteArray> names;
    const int fd = fd_ < 0 ? -1 : ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && name.endsWith(suffix))
            names << name;
    }
    ::closedir(dir);
    return names;
}

} // namespace tess
