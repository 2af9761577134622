#pragma once

#include <QString>

namespace tess {

// The sort and filter of the user list, kept per user of the workstation's account under
// `Software\KORVAL\TESSALINE\Utilisateurs\` (integer values named like the members).
struct UserListSettings {
    int Tri = 0;           // 0 name, 1 number, 2 newest, 3 oldest, other: label
    int Critere = 0;       // 0 no criterion, 1 family
    int FiltreFamille = 0; // FAM_ID of the family (with Critere 1)
    int FiltreStatut = -1; // UTI_STATUT shown, -1 every status

    static const QString RegistryKey;

    // Each value found replaces its member; a missing key or value (or one that is not a
    // number) leaves the member as it is.
    void Read();
    // Writes the four values; false when the key cannot be written.
    bool Write() const;

    bool operator==(const UserListSettings&) const = default;
};

} // namespace tess
