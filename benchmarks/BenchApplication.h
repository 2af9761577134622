#pragma once

// What the benchmarks over the application database share: scratch folders of their own for
// the registry roots, the data folder and the runtime folder (set in the environment before the
// application object), and Tessaline.fdb installed by the project's installation script with
// the machine's database settings, the module connected.

#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/MessageSink.h"
#include "common/platform/Registry.h"
#include "workstation/core/TdmApplication.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace tess::bench {

// Points the registry roots, the data folder and the runtime folder into `scratch`.
inline void UseScratchFolders(const QTemporaryDir& scratch) {
    for (const char* sub : {"/registry", "/public", "/runtime"})
        QDir().mkpath(scratch.path() + sub);
    QFile::setPermissions(scratch.path() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TESSALINE_REGISTRY_DIR", QFile::encodeName(scratch.path() + "/registry"));
    qputenv("PUBLIC", QFile::encodeName(scratch.path() + "/public"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.path() + "/runtime"));
}

// Installs Tessaline.fdb into the data folder and connects a module to it; null with the
// reason in `error`.
inline std::unique_ptr<TdmApplication> InstallApplicationDatabase(MessageSink& sink,
                                                                  QString& error) {
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    const QString folder = QDir(DataFolder()).absolutePath();
    QDir().mkpath(folder);
    install.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral(TESSALINE_SOURCE_DIR_BENCH "/install/install-application-database.sh"),
         folder, FirebirdEnvironment::Root()});
    install.waitForFinished(120000);
    if (install.exitCode() != 0) {
        error = QString::fromLocal8Bit(install.readAll());
        return nullptr;
    }
    QString password = QStringLiteral("masterkey");
    PasswordCipher().EncryptPassword(password);
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseUser", "SYSDBA");
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabasePass", password);
    auto app = std::make_unique<TdmApplication>(sink);
    if (app->ConnectApplicationDatabase(error) != 0)
        return nullptr;
    return app;
}

} // namespace tess::bench
