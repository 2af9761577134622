#include "common/firebird/FirebirdEnvironment.h"

#include "common/platform/DataFolder.h"
#include "common/platform/LogFile.h"
#include "common/texts/TextTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <ibase.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tess {

namespace {

// Where FIREBIRD_LOCK points once the lock folder is refused: a path below a file, so that the
// engine can neither find nor make a folder there, and no attachment through the embedded
// engine goes on.
constexpr char RefusedLockFolder[] = "/dev/null/tessaline-firebird-lock-refused";

constexpr gid_t NoGroup = static_cast<gid_t>(-1);

// Written once, under Prepare()'s once flag, before any reader can see a refusal.
QString& StoredRefusal() {
    static QString refusal;
    return refusal;
}

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Text(const char* french) {
    return TextTranslation::Localised(QString::fromUtf8(french));
}

// A descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// Gives the folder just made its owner and mode through its own descriptor, never by its name
// again: root's stays root's alone; another account's is shared with the suite's accounts by
// group tessaline when the account is one of them, as the installer makes it.
void SetUpMadeFolder(int parent, const QByteArray& name, const FirebirdEnvironment::Account& who) {
    const Descriptor made(
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made)
        return;
    if (who.uid != 0 && who.inSuiteGroup && who.suiteGroup != NoGroup &&
        ::fchown(made.get(), static_cast<uid_t>(-1), who.suiteGroup) == 0) {
        ::fchmod(made.get(), 02770);
        return;
    }
    if (who.uid == 0)
        ::fchown(made.get(), 0, 0);
    ::fchmod(made.get(), 0700);
}

// For root: a folder another account could write lets it swap what lies below, unless the folder
// is sticky and what lies below is root's (as in /tmp).
QString RootParentProblem(const struct stat& parent, const struct stat& child) {
    if (parent.st_uid != 0)
        return Text("appartient au compte %1, ni root ni ce compte").arg(parent.st_uid);
    if ((parent.st_mode & (S_IWGRP | S_IWOTH)) &&
        !((parent.st_mode & S_ISVTX) && child.st_uid == 0))
        return Text("modifiable par d'autres comptes que root");
    return QString();
}

QString InParent(const QString& parent, const QString& problem) {
    return Text("dossier parent %1 : %2").arg(parent, problem);
}

} // namespace

FirebirdEnvironment::Account FirebirdEnvironment::Account::OfThisProcess() {
    Account account;
    account.uid = ::geteuid();
    if (const struct group* suite = ::getgrnam("tessaline"))
        account.suiteGroup = suite->gr_gid;
    if (account.suiteGroup == NoGroup)
        return account;
    account.inSuiteGroup = ::getegid() == account.suiteGroup;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        for (gid_t gid : groups)
            account.inSuiteGroup = account.inSuiteGroup || gid == account.suiteGroup;
    return account;
}

QString FirebirdEnvironment::Root() {
    QString root = qEnvironmentVariable("TESSALINE_FIREBIRD_ROOT");
    if (!root.isEmpty() && QFileInfo::exists(root + "/firebird.conf"))
        return root;
    if (QCoreApplication::instance()) {
        root = QCoreApplication::applicationDirPath() + "/firebird";
        if (QFileInfo::exists(root + "/firebird.conf"))
            return root;
    }
#ifdef TESSALINE_FIREBIRD_ROOT_BUILD
    root = QStringLiteral(TESSALINE_FIREBIRD_ROOT_BUILD);
    if (QFileInfo::exists(root + "/firebird.conf"))
        return root;
#endif
    return QString();
}

QString FirebirdEnvironment::LockFolder() {
    const QString set = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!set.isEmpty())
        return set;
    return DataFolder() + QStringLiteral("firebird-lock");
}

QString FirebirdEnvironment::CheckLockFolder(const QString& folder) {
    return CheckLockFolder(folder, Account::OfThisProcess());
}

QString FirebirdEnvironment::CheckLockFolder(const QString& folder, const Account& account) {
    const bool root = account.uid == 0;
    // Root's refusals come from other accounts' rights; they end on how to share the databases.
    const auto refuse = [root](const QString& problem) {
        return root ? Text("%1 ; lancez le programme sous un compte du groupe tessaline pour "
                           "partager les bases avec les comptes de la suite")
                          .arg(problem)
                    : problem;
    };
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return Text("n'est pas un dossier");

    // One folder at a time from "/", each opened below the descriptor of the one above: root
    // follows no link anywhere; another account follows links above the folder itself, as its
    // own files are all the engine can write for it.
    Descriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat currentInfo {};
    if (!current || ::fstat(current.get(), &currentInfo) != 0)
        return Text("impossible à créer (%1)").arg(SystemText(errno));
    QString walked;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool last = i == names.size() - 1;
        const QByteArray name = QFile::encodeName(names[i]);
        const QString parent = walked.isEmpty() ? QStringLiteral("/") : walked;
        walked += QLatin1Char('/') + names[i];
        const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (root || last ? O_NOFOLLOW : 0);
        Descriptor next(::openat(current.get(), name.constData(), flags));
        if (!next && errno == ENOENT) {
            // Root makes nothing in a folder that another account could change.
            if (root) {
                struct stat madeByRoot {};
                const QString problem = RootParentProblem(currentInfo, madeByRoot);
                if (!problem.isEmpty())
                    return refuse(InParent(parent, problem));
            }
            // Parents as a new data folder gets them (root's not writable by others).
            const mode_t mode = last ? 0700 : (root ? 0755 : 0777);
            if (::mkdirat(current.get(), name.constData(), mode) == 0) {
                if (last)
                    SetUpMadeFolder(current.get(), name, account);
            } else if (errno != EEXIST) {
                return Text("impossible à créer (%1)").arg(SystemText(errno));
            }
            next = Descriptor(::openat(current.get(), name.constData(), flags));
        }
        if (!next) {
            const int error = errno;
            struct stat named {};
            const bool link =
                ::fstatat(current.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(named.st_mode);
            if (link)
                return refuse(last ? Text("lien symbolique")
                                   : InParent(walked, Text("lien symbolique")));
            if (last && (error == ENOTDIR || error == ELOOP))
                return refuse(Text("n'est pas un dossier"));
            return Text("impossible à créer (%1)").arg(SystemText(error));
        }
        struct stat info {};
        if (::fstat(next.get(), &info) != 0)
            return Text("impossible à créer (%1)").arg(SystemText(errno));
        if (root) {
            const QString problem = RootParentProblem(currentInfo, info);
            if (!problem.isEmpty())
                return refuse(InParent(parent, problem));
        }
        current = std::move(next);
        currentInfo = info;
    }

    const struct stat& info = currentInfo;
    const bool suiteFolder = !root && account.inSuiteGroup && account.suiteGroup != NoGroup &&
                             info.st_gid == account.suiteGroup;
    if (info.st_uid != 0 && info.st_uid != account.uid && !suiteFolder)
        return refuse(Text("appartient au compte %1, ni root ni ce compte").arg(info.st_uid));
    if (info.st_mode & S_IWOTH)
        return refuse(Text("modifiable par tous les comptes"));
    if (root && (info.st_mode & S_IWGRP))
        return refuse(Text("modifiable par les comptes de son groupe"));
    return QString();
}

void FirebirdEnvironment::Prepare(const QString& logName) {
    static std::once_flag once;
    std::call_once(once, [&logName] {
        if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
            const QString root = Root();
            if (!root.isEmpty())
                qputenv("FIREBIRD", QFile::encodeName(root));
        }
        const QString folder = LockFolder();
        const QString problem = CheckLockFolder(folder);
        if (problem.isEmpty()) {
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
            return;
        }
        qputenv("FIREBIRD_LOCK", RefusedLockFolder);
        const QString text = RefusalText(folder, problem);
        StoredRefusal() = text;
        const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                             : QStringLiteral("Tessaline");
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(text));
        LogFile(DataFolder() + logName).Append(text);
    });
}

QString FirebirdEnvironment::Refusal() {
    return StoredRefusal();
}

QString FirebirdEnvironment::RefusalText(const QString& folder, const QString& problem) {
    return Text("Dossier des verrous Firebird refusé : %1 : %2").arg(folder, problem);
}

void FirebirdEnvironment::SettleClientSignals() {
    // An attachment without a database name: refused at once, without loading an engine, but
    // it runs the client's one-time set-up, which installs its SIGINT and SIGTERM handlers.
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    isc_attach_database(status, 0, "", &handle, 0, nullptr);
    if (handle)
        isc_detach_database(status, &handle);
}

} // namespace tess
