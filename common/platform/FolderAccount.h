#pragma once

#include <QString>
#include <sys/types.h>

namespace tess {

// The account a folder is checked for: who may be trusted with what lies on its path. Root and
// the account itself always; the group tessaline too when the account is one of its members
// (the suite's accounts share the data folder through it; the embedded engine's folders trust it
// nowhere), and a group of the account's own, which no other account is in. Tests stand for
// other accounts through it.
struct FolderAccount {
    uid_t uid = 0;
    // The group tessaline, and whether the account is one of its members (primary or
    // supplementary group); `suiteGroup` is (gid_t)-1 when the machine has no such group.
    gid_t suiteGroup = static_cast<gid_t>(-1);
    bool inSuiteGroup = false;
    // The account's own group (a system's "user private group": its primary group, of which no
    // other account is a member), (gid_t)-1 when it has none. Nobody else writes through it.
    gid_t ownGroup = static_cast<gid_t>(-1);

    // The effective account of this process, with its groups (the group of its own looked up in
    // the account and group databases).
    static FolderAccount OfThisProcess();
    // The effective account of this process trusting nobody but root and itself.
    static FolderAccount AloneOfThisProcess();

    bool TrustsOwner(uid_t owner) const { return owner == 0 || owner == uid; }
    bool TrustsGroup(gid_t group) const {
        if (uid == 0 || group == static_cast<gid_t>(-1))
            return false;
        return (inSuiteGroup && group == suiteGroup) || group == ownGroup;
    }

    // The account's name as the system knows it, else its number.
    static QString Name(uid_t uid);
};

} // namespace tess
