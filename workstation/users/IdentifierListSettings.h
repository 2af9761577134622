#pragma once

#include <QString>

namespace tess {

// The sort and filter of the identifier list, kept per user of the workstation's account under
// `Software\KORVAL\TESSALINE\Badges\` (integer values "Tri" and "Filtre").
struct IdentifierListSettings {
    int Tri = 0;    // 0 newest, 1 oldest, 2 number
    int Filtre = 0; // 0 every identifier, 1 available, 2 quarantined, 3 assigned

    static const QString RegistryKey;

    // Each value found replaces its member; a missing key or value leaves it as it is.
    void Read();
    // "Tri" then "Filtre"; false when the key cannot be written.
    bool Write() const;
};

} // namespace tess
