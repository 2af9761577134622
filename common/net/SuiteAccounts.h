#pragma once

#include <QString>

namespace tess {

// The accounts allowed to drive the suite's local services (the command port): root, the
// account the serving process runs as, and the members of the group `tessaline` (the group
// the installation makes for the machine settings file and that every operator's account, the
// gateway's and the service's join).
class SuiteAccounts {
public:
    static constexpr char GroupName[] = "tessaline";

    static bool MayDriveTheSuite(uint uid);
    // The account's name, or its number when it has none.
    static QString AccountName(uint uid);
    // The account for a log line: its name and number, "nobody (65534)".
    static QString NameAndNumber(uint uid);
    // True when the account belongs to the group, as its primary or a supplementary group.
    static bool IsInGroup(uint uid, const QString& group);
};

} // namespace tess
