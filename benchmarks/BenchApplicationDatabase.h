#pragma once

// What the benchmarks over the application database share: a registry, data folder and runtime
// folder of their own, and a `Tessaline.fdb` made by the installation script and named in the
// machine settings, as a workstation finds it.

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace tess::bench {

// Points the registry, the data folder and the runtime folder into `scratch`, before the
// application object exists.
inline void IsolateWorkstation(const QTemporaryDir& scratch) {
    for (const char* sub : {"/registry", "/public", "/runtime"})
        QDir().mkpath(scratch.path() + sub);
    QFile::setPermissions(scratch.path() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TESSALINE_REGISTRY_DIR", QFile::encodeName(scratch.path() + "/registry"));
    qputenv("PUBLIC", QFile::encodeName(scratch.path() + "/public"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.path() + "/runtime"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Installs the application database into the data folder (installation script of
// `sourceDir`) and writes the database settings; false with the script's output otherwise.
inline bool InstallApplicationDatabase(const QString& sourceDir, QString& error) {
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    const QString folder = QDir(DataFolder()).absolutePath();
    QDir().mkpath(folder);
    install.start(QStringLiteral("/bin/sh"),
                  {sourceDir + QStringLiteral("/install/install-application-database.sh"), folder,
                   FirebirdEnvironment::Root()});
    install.waitForFinished(120000);
    if (install.exitCode() != 0) {
        error = QString::fromLocal8Bit(install.readAll());
        return false;
    }
    QString password = QStringLiteral("masterkey");
    PasswordCipher().EncryptPassword(password);
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseUser", "SYSDBA");
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabasePass", password);
    return true;
}

} // namespace tess::bench
