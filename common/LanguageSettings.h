#pragma once

#include <QString>
#include <QStringList>

namespace tess {

// The per-user interface language of each program: one value per program file, named after
// the program's full path, holding "FR" or "ESP" (a missing value counts as French). Every
// program reads its own at start; the language dialog writes them for the whole system.
class LanguageSettings {
public:
    static inline const QString RegistryKey =
        QStringLiteral("Software\\KORVAL\\TESSALINE\\Langues");

    // The stored code for the program ("" when none).
    static QString Read(const QString& programPath);
    static void Write(const QString& programPath, const QString& code);
    // 1000 for "ESP", else 0.
    static int OffsetOf(const QString& code);

    // The running program's full path, and the companion programs installed beside it.
    static QString ProgramPath();
    static QStringList CompanionProgramPaths();
};

} // namespace tess
