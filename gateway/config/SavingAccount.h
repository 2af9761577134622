#pragma once

#include <QString>
#include <sys/types.h>

namespace tess {

// The account QuorvaneConfig saves under: the owner of the machine settings file, which it
// rewrites (`DatabaseLocal`) and which only that account may write: root in the installed
// set-up (`/etc/tessaline/registry.ini`, root and the group tessaline, 0640), the trying
// account in a trial whose `TESSALINE_REGISTRY_DIR` is its own. A file not made yet stands for
// the nearest thing of its path that exists (the folder that would hold it). Any other account
// is refused before anything is written, with that account named.
class SavingAccount {
public:
    // The owner of the file, or of the nearest existing part of its path; root when nothing of
    // it can be looked at.
    static uid_t Required(const QString& machineSettingsFile);
    // Empty when this process runs as that account; otherwise the box's text, naming the
    // account and the file.
    static QString Refusal(const QString& machineSettingsFile);
};

} // namespace tess
