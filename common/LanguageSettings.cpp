/*
 * Stores a language code per program under the per-user registry key, the program's path being the
 * value name; ProgramPath and CompanionProgramPaths supply those names, and OffsetOf turns a code
 * read back into a number.
 */
#include "common/LanguageSettings.h"

#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

#include <QCoreApplication>
#include <QDir>

namespace tess {

QString LanguageSettings::Read(const QString& programPath) {
    return Registry::ReadString(Registry::Root::User, RegistryKey, programPath);
}

void LanguageSettings::Write(const QString& programPath, const QString& code) {
    WriteRegistryString(RegistryKey, programPath, code);
}

// The match is exact and case-sensitive: "esp" gives 0, as an empty code does.
int LanguageSettings::OffsetOf(const QString& code) {
    return code == QLatin1String("ESP") ? 1000 : 0;
}

QString LanguageSettings::ProgramPath() {
    return QCoreApplication::applicationFilePath();
}

QStringList LanguageSettings::CompanionProgramPaths() {
    const QDir folder(QCoreApplication::applicationDirPath());
    return {folder.filePath(QStringLiteral("NotificationTessaline")),
            folder.filePath(QStringLiteral("ServiceTessaline")),
            folder.filePath(QStringLiteral("QuorvaneTessaline"))};
}

} // namespace tess
