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
    installation.environment << QStringLiteral("FIREBIRD_LOCK=") +
                                    FirebirdEnvironment::LockFolder();
    return installation;
}

QString ServiceInstaller::UnitText(const Installation& installation, const QString& user) {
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
    if (!user.isEmpty())
        text += QStringLiteral("User=") + user + QLatin1Char('\n');
    for (const QString& variable : installation.environment)
        text += QStringLiteral("Environment=") + Quoted(variable) + QLatin1Char('\n');
    // No PrivateTmp: the service shares its temporary folder with the other programs.
    text += QStringLiteral("\n[Install]\n");
    text += QStringLiteral("WantedBy=multi-user.target\n");
    return text;
}

QString ServiceInstaller::WantsLink(const QString& unitFolder) {
    return QDir(unitFolder).filePath(QStringLiteral("multi-user.target.wants/") + UnitName);
}

bool ServiceInstaller::Install(const Installation& installation, QString& error) {
    const QDir folder(installation.unitFolder);
    if (!QDir().mkpath(folder.path())) {
        error = QStringLiteral("%1: cannot create the folder").arg(folder.path());
        return false;
    }
    const QString unitPath = folder.filePath(UnitName);
    QSaveFile unit(unitPath);
    const QString user = QFileInfo(installation.dataFolder).owner();
    if (!unit.open(QIODevice::WriteOnly) || unit.write(UnitText(installation, user).toUtf8()) < 0 ||
        !unit.commit()) {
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
