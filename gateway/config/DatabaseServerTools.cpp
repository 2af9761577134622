/*
 * Stops and disables the database service through systemctl, and changes the administrator's
 * password through the injected changer. Service runs go through RunServiceVerb, which checks the
 * tools, builds the request, waits for the launcher's result and sorts out what went wrong. Every
 * failure passes through Fail, which masks the passwords and adds one text to failures_, so a
 * failed run doesn't keep the next from being tried. The settings are a copy taken at construction
 * and are not read again.
 */
#include "gateway/config/DatabaseServerTools.h"

#include "common/platform/ProcessLauncher.h"
#include "common/platform/Registry.h"

#include <QFileInfo>
#include <unistd.h>

namespace tess {

namespace {

QString ErrorText(const QByteArray& errorOutput) {
    return QString::fromLocal8Bit(errorOutput).trimmed();
}

} // namespace

DatabaseServerTools::DatabaseServerTools(ProcessLauncher& launcher, DatabaseToolSettings settings,
                                         bool runningAsRoot,
                                         AdministratorPasswordChange::Changer changer)
    : launcher_(launcher), settings_(std::move(settings)), runningAsRoot_(runningAsRoot),
      changer_(std::move(changer)) {}

bool DatabaseServerTools::RunningAsRoot() {
    return geteuid() == 0;
}

bool DatabaseServerTools::ToolReady(const QString& path, QString* reason) {
    const QFileInfo file(path);
    // The path must be absolute, so that a relative name is never resolved against the working
    // directory.
    if (!path.isEmpty() && file.isAbsolute() && file.isFile() && file.isExecutable())
        return true;
    if (reason)
        *reason = QStringLiteral("programme introuvable : %1").arg(path);
    return false;
}

ProcessRunner::Request DatabaseServerTools::ServiceRequest(const QString& verb) const {
    ProcessRunner::Request request;
    const QStringList arguments = {verb, settings_.serverUnit};
    if (runningAsRoot_) {
        request.program = settings_.systemctl;
        request.arguments = arguments;
    } else {
        // The helper becomes the program and systemctl its first argument, giving for example
        // "/usr/bin/pkexec /usr/bin/systemctl stop Korval".
        request.program = settings_.elevation;
        request.arguments = QStringList{settings_.systemctl} + arguments;
    }
    // RunServiceVerb puts this error output in the failure text.
    request.captureErrorOutput = true;
    return request;
}

AdministratorPasswordChange::Request DatabaseServerTools::PasswordRequest() const {
    return {ServerDatabase(), settings_.administratorUser, settings_.administratorPassword,
            settings_.newAdministratorPassword};
}

QString DatabaseServerTools::ServerDatabase() const {
    return QStringLiteral("127.0.0.1/%1:security.db").arg(settings_.serverPort);
}

void DatabaseServerTools::RemoveDatabaseService() {
    RunServiceVerb(
        QStringLiteral("stop"),
        QStringLiteral("Arrêt du serveur de base de données %1").arg(settings_.serverUnit));
    // Disabling is tried even when the stop failed: the two runs are independent, and each records
    // its own failure.
    RunServiceVerb(
        QStringLiteral("disable"),
        QStringLiteral("Désactivation du serveur de base de données %1").arg(settings_.serverUnit));
}

void DatabaseServerTools::RunServiceVerb(const QString& verb, const QString& purpose) {
    QString reason;
    if (!ToolReady(settings_.systemctl, &reason))
        return Fail(purpose, reason);
    // The helper is checked only when it will be used; as root, a missing helper is no obstacle.
    if (!runningAsRoot_ && !ToolReady(settings_.elevation, &reason))
        return Fail(purpose, QStringLiteral("élévation impossible, ") + reason);
    const ProcessRunner::Request request = ServiceRequest(verb);
    const ProcessRunner::Result result = launcher_.Run(request);
    if (!result.started)
        return Fail(purpose, QStringLiteral("lancement impossible de %1").arg(request.program));
    const QString output = ErrorText(result.errorOutput);
    // Codes 126 and 127 mean a refused elevation only when the helper was run. As root the same
    // codes come from systemctl itself and fall through to the general case below.
    if (!runningAsRoot_ &&
        (result.exitCode == ElevationDismissed || result.exitCode == ElevationRefused))
        return Fail(purpose,
                    QStringLiteral("élévation refusée (%1, code %2)")
                        .arg(settings_.elevation)
                        .arg(result.exitCode),
                    output);
    // A run that timed out counts as failed whatever its exit code.
    if (result.timedOut || result.exitCode != 0)
        return Fail(purpose, QStringLiteral("code de fin %1").arg(result.exitCode), output);
}

void DatabaseServerTools::ChangeAdministratorPassword() {
    const QString purpose =
        QStringLiteral("Changement du mot de passe de l'administrateur %1 de la base de données")
            .arg(settings_.administratorUser);
    // A stored password that could not be deciphered leaves a default in its place, so the change
    // stops here before any login is tried with it.
    if (!settings_.passwordError.isEmpty())
        return Fail(purpose, settings_.passwordError);
    // Both passwords go to the server only over an attachment the gate has checked.
    const QString refused = changer_(PasswordRequest());
    // On refusal the stored password stays as it was, still matching what the server accepts.
    // After success settings_ keeps the old one, so another change needs an object built from
    // freshly read settings.
    if (!refused.isEmpty())
        return Fail(purpose, refused);
    // The server now has the new password: the settings say so too, or the next change would
    // log in with a password the server no longer takes.
    if (!DatabaseToolSettings::StoreAdministratorPassword(settings_.newAdministratorPassword))
        return Fail(purpose, QStringLiteral("mot de passe changé, mais non enregistré comme "
                                            "mot de passe actuel (%1 : écriture impossible)")
                                 .arg(Registry::RootFile(Registry::Root::Machine)));
}

void DatabaseServerTools::Fail(const QString& purpose, const QString& reason,
                               const QString& toolOutput) {
    QString text = purpose + QStringLiteral(" : ") + reason;
    if (!toolOutput.isEmpty())
        text += QLatin1Char('\n') + toolOutput;
    // Masking the assembled text covers the purpose and the reason as well as the tool's output.
    failures_.append(Masked(text));
}

// Empty passwords are skipped because QString::replace with an empty search text would insert the
// mask around every character.
QString DatabaseServerTools::Masked(QString text) const {
    // A tool may echo what it was given; no password leaves this class in clear.
    for (const QString& secret :
         {settings_.administratorPassword, settings_.newAdministratorPassword})
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("********"));
    return text;
}

QString DatabaseServerTools::FailureReport() const {
    if (failures_.isEmpty())
        return QString();
    return QStringLiteral("Les opérations suivantes n'ont pas abouti :\n") +
           failures_.join(QLatin1Char('\n'));
}

} // namespace tess
