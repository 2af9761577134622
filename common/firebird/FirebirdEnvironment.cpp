#include "common/firebird/FirebirdEnvironment.h"

#include "common/platform/DataFolder.h"
#include "common/platform/LogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <ibase.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// Where FIREBIRD_LOCK points once the lock folder is refused: a path below a file, so that the
// engine can neither find nor make a folder there, and no attachment through the embedded
// engine goes on.
constexpr char RefusedLockFolder[] = "/dev/null/tessaline-firebird-lock-refused";

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A new lock folder is shared with the suite's other accounts by group, as the installer makes
// it; without the group (or the right to give it) it stays the account's own.
void MakeLockFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0)
        return;
    if (const struct group* suite = ::getgrnam("tessaline"))
        if (::chown(path.constData(), static_cast<uid_t>(-1), suite->gr_gid) == 0)
            ::chmod(path.constData(), 02770);
}

} // namespace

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
    const QString path = QDir::cleanPath(folder);
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        MakeLockFolder(name);
    }
    if (::lstat(name.constData(), &info) != 0)
        return QStringLiteral("impossible à créer (%1)").arg(SystemText(errno));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("lien symbolique");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("n'est pas un dossier");
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        return QStringLiteral("appartient au compte %1, ni root ni ce compte").arg(info.st_uid);
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("modifiable par tous les comptes");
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
        const QString text =
            QStringLiteral("Dossier des verrous Firebird refusé : %1 : %2").arg(folder, problem);
        const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                             : QStringLiteral("Tessaline");
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(text));
        LogFile(DataFolder() + logName).Append(text);
    });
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
