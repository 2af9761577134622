/*
 * Finds which account owns the machine settings file and compares it with the effective user of
 * this process, giving a refusal text when they differ.
 */
#include "gateway/config/SavingAccount.h"

#include "common/net/SuiteAccounts.h"
#include "common/texts/TextTranslation.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

uid_t SavingAccount::Required(const QString& machineSettingsFile) {
    QString path = QFileInfo(machineSettingsFile).absoluteFilePath();
    while (!path.isEmpty()) {
        struct stat st {};
        // The link itself when the name is one: whoever placed it there decides.
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            return st.st_uid;
        if (path == QLatin1String("/"))
            break;
        // A missing /a/b/file leads to /a/b, then /a, then "/", where the check above ends the
        // climb.
        path = QFileInfo(path).path();
    }
    return 0;
}

QString SavingAccount::Refusal(const QString& machineSettingsFile) {
    const uid_t required = Required(machineSettingsFile);
    if (required == ::geteuid())
        return QString();
    // Both values go into one arg call, so a "%2" inside the account's name would not be replaced.
    return TextTranslation::Localised(
               QStringLiteral("QuorvaneConfig enregistre sous le compte %1, qui tient les "
                              "réglages de la machine (%2) : le relancer sous ce compte. Rien "
                              "n'a été écrit."))
        .arg(SuiteAccounts::NameAndNumber(required), machineSettingsFile);
}

} // namespace tess
