#pragma once

#include <QString>

namespace tess {

// The one-time command key of the supervision gateway (`CLE_QUORVANE` of `CONNEXION`): 16
// decimal digits. It is all that guards the doors from a forged supervision command, so every
// key the suite writes (a new site's first, the upgrade's, each one after a command) is drawn
// here from the system's cryptographic source, each digit uniform, and never logged.
class CommandKey {
public:
    static constexpr int Length = 16;
    static QString Draw();

    // The schema's factory default, which every installation knows: every site made before
    // keys were drawn holds it until a workstation opens it again.
    static constexpr char Published[] = "4827316590482731";
    // Where a machine may set another schema default (the site defaults, value "CommandKey").
    static constexpr char MachineDefaultsKey[] = "Software\\KORVAL\\TESSALINE\\SiteDefaults";
    static constexpr char MachineDefaultValue[] = "CommandKey";

    // True for a default key: the published one, this machine's schema default, or the
    // column's own default as the site database gives it (`columnDefault`, empty when unknown).
    // No command is taken under such a key: anyone may know it.
    static bool IsDefault(const QString& key, const QString& columnDefault);
    // The statement that reads the column's default source text, and the key it names.
    static QString ColumnDefaultQuery();
    static QString ColumnDefaultFrom(const QString& defaultSource);
};

} // namespace tess
