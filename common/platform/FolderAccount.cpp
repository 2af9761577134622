#include "common/platform/FolderAccount.h"

#include "common/platform/SuiteGroup.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tess {

FolderAccount FolderAccount::OfThisProcess() {
    FolderAccount account = AloneOfThisProcess();
    const std::optional<gid_t> suite = SuiteGroup::Id();
    if (!suite)
        return account;
    account.suiteGroup = *suite;
    account.inSuiteGroup = ::getegid() == account.suiteGroup;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        for (gid_t gid : groups)
            account.inSuiteGroup = account.inSuiteGroup || gid == account.suiteGroup;
    return account;
}

FolderAccount FolderAccount::AloneOfThisProcess() {
    FolderAccount account;
    account.uid = ::geteuid();
    return account;
}

QString FolderAccount::Name(uid_t uid) {
    for (std::size_t size = 1024; size <= (1u << 20); size *= 4) {
        std::vector<char> buffer(size);
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), size, &found);
        if (error == ERANGE)
            continue;
        if (error == 0 && found && found->pw_name && *found->pw_name)
            return QString::fromLocal8Bit(found->pw_name);
        break;
    }
    return QString::number(uid);
}

} // namespace tess
