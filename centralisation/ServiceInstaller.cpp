#include "centralisation/ServiceInstaller.h"

#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace tess {

namespace {

// A value of a unit line, quoted as systemd reads it.
QString Quoted(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString ServiceInstaller::UnitFolderSetting() {
    const QString folder =
        Registry::ReadString(Registry::Root::Machine, SettingsKey, QStringLiteral("UnitFolder"));
    return folder.isEmpty() ? DefaultUnitFolder : folder;
}

ServiceInstaller::Installation ServiceInstaller::ForThisProgram() {
    Installation installation;
    installation.unitFolder = UnitFolderSetting();
    installation.programPath = QCoreApplication::applicationFilePath();
    installation.dataFolder = DataFolder();
    for (const char* name :
         {"PUBLIC", "ALLUSERSPROFILE", "TESSALINE_REGISTRY_DIR", "TESSALINE_FIREBIRD_ROOT"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            installation.environment << QLatin1String(name) + QLatin1Char('=') + value;
    }
    // The lock folder the other programs use, named in the unit for whoever reads it.
    installation.lockFolder = FirebirdEnvironment::LockFolder();
    installation.environment << QStringLiteral("FIREBIRD_LOCK=") + installation.lockFolder;
    return installation;
}

bool ServiceInstaller::ServiceAccount(const QString& dataFolder, QString& user, QString& group,
                                      QString& error) {
    struct stat info {};
    if (::stat(QFile::encodeName(dataFolder).constData(), &info) != 0) {
        error =
            QStringLiteral("%1: %2").arg(dataFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (info.st_uid == 0) {
        error = QStringLiteral("%1 belongs to root, and the service never runs as root: give the "
                               "data folder to the service's own account first "
                               "(install/install-service-account.sh)")
                    .arg(dataFolder);
        return false;
    }
    const struct passwd* account = ::getpwuid(info.st_uid);
    const struct group* primary = account ? ::getgrgid(account->pw_gid) : nullptr;
    if (!account || !primary) {
        error = QStringLiteral("%1 belongs to account %2, which has no name or no group")
                    .arg(dataFolder)
                    .arg(info.st_uid);
        return false;
    }
    user = QString::fromLocal8Bit(account->pw_name);
    group = QString::fromLocal8Bit(primary->gr_name);
    return true;
}

QString ServiceInstaller::UnitText(const Installation& installation, const QString& user,
                                   const QString& group) {
    QString text;
    text += QStringLiteral("[Unit]\n");
    text += QStringLiteral("Description=Service Tessaline\n");
    // After the Firebird server when one is installed, so that a boot starts the service once
    // its databases can be opened; a unit that is absent (a remote or embedded database) is
    // ignored by both lines.
    text += QStringLiteral("After=network.target ") + FirebirdServerUnit + QLatin1Char('\n');
    text += QStringLiteral("Wants=") + FirebirdServerUnit + QStringLiteral("\n\n");
    text += QStringLiteral("[Service]\n");
    // The program stays in the foreground; SIGTERM is the manager's stop.
    text += QStringLiteral("Type=simple\n");
    text += QStringLiteral("ExecStart=") + Quoted(installation.programPath) + QLatin1Char('\n');
    // A crash or a failed exit starts it again: while it is down, the controllers keep their
    // events. Five seconds apart, the starts never reach the manager's default limit (five in
    // ten seconds), so it keeps trying. A stop asked for (SIGTERM) is no failure.
    text += QStringLiteral("Restart=on-failure\n");
    text += QStringLiteral("RestartSec=5\n");
    // Its own account, never root; whatever it runs gains no privilege either.
    text += QStringLiteral("User=") + user + QLatin1Char('\n');
    text += QStringLiteral("Group=") + group + QLatin1Char('\n');
    text += QStringLiteral("NoNewPrivileges=yes\n");
    // The whole system read-only but the folders it writes: the databases, its log and
    // Tessaline.ini in the data folder, and the engine's lock folder.
    text += QStringLiteral("ProtectSystem=strict\n");
    QStringList writable{QDir::cleanPath(installation.dataFolder)};
    const QString lock = QDir::cleanPath(installation.lockFolder);
    if (!installation.lockFolder.isEmpty() && !lock.startsWith(writable.first() + QLatin1Char('/')))
        writable << lock;
    for (const QString& folder : writable)
        text += QStringLiteral("ReadWritePaths=") + Quoted(folder) + QLatin1Char('\n');
    // A temporary folder of its own: nothing it keeps there (its runtime folder, the engine's
    // sort files) is shared with another program.
    text += QStringLiteral("PrivateTmp=yes\n");
    for (const QString& variable : installation.environment)
        text += QStringLiteral("Environment=") + Quoted(variable) + QLatin1Char('\n');
    text += QStringLiteral("\n[Install]\n");
    text += QStringLiteral("WantedBy=multi-user.target\n");
    return text;
}

QString ServiceInstaller::WantsLink(const QString& unitFolder) {
    return QDir(unitFolder).filePath(QStringLiteral("multi-user.target.wants/") + UnitName);
}

bool ServiceInstaller::Install(const Installation& installation, QString& error) {
    QString user;
    QString group;
    if (!ServiceAccount(installation.dataFolder, user, group, error))
        return false;
    const QDir folder(installation.unitFolder);
    if (!QDir().mkpath(folder.path())) {
        error = QStringLiteral("%1: cannot create the folder").arg(folder.path());
        return false;
    }
    const QString unitPath = folder.filePath(UnitName);
    QSaveFile unit(unitPath);
    if (!unit.open(QIODevice::WriteOnly) ||
        unit.write(UnitText(installation, user, group).toUtf8()) < 0 || !unit.commit()) {
        error = QStringLiteral("%1: %2").arg(unitPath, unit.errorString());
        return false;
    }

    // Enabled at boot, as `systemctl enable` does it: a link in the target's wants folder.
    const QString link = WantsLink(folder.path());
    QDir().mkpath(QFileInfo(link).path());
    QFile::remove(link);
    if (!QFile::link(unitPath, link)) {
        error = QStringLiteral("%1: cannot create the link").arg(link);
        return false;
    }

    if (!Registry::WriteValue(Registry::Root::Machine, ServiceRegistryKey,
                              QStringLiteral("DisplayName"), QStringLiteral("Service Tessaline")) ||
        !Registry::WriteValue(Registry::Root::Machine, ServiceRegistryKey,
                              QStringLiteral("ImagePath"), installation.programPath)) {
        error = QStringLiteral("%1: cannot write the key")
                    .arg(Registry::RootFile(Registry::Root::Machine));
        return false;
    }
    return true;
}

bool ServiceInstaller::Uninstall(const QString& unitFolder, QString& error) {
    const QString link = WantsLink(unitFolder);
    const QString unitPath = QDir(unitFolder).filePath(UnitName);
    QFileInfo linkInfo(link);
    if ((linkInfo.exists() || linkInfo.isSymLink()) && !QFile::remove(link)) {
        error = QStringLiteral("%1: cannot remove the link").arg(link);
        return false;
    }
    if (QFile::exists(unitPath) && !QFile::remove(unitPath)) {
        error = QStringLiteral("%1: cannot remove the unit").arg(unitPath);
        return false;
    }
    if (Registry::KeyExists(Registry::Root::Machine, ServiceRegistryKey) &&
        !Registry::DeleteKey(Registry::Root::Machine, ServiceRegistryKey)) {
        error = QStringLiteral("%1: cannot remove the key")
                    .arg(Registry::RootFile(Registry::Root::Machine));
        return false;
    }
    return true;
}

} // namespace tess
