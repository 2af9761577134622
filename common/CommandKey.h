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
};

} // namespace tess
