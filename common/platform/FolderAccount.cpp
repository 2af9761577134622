/*
 * Describes the account this process runs as, for the trust checks of folders. The full
 * description starts from the bare one, which holds the effective user alone, then adds the
 * account's own group and the suite's group from the system databases. A group that cannot be
 * established stays (gid_t)-1, which the trust test refuses.
 */
#include "common/platform/FolderAccount.h"

#include "common/platform/SuiteGroup.h"

#include <QByteArray>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

// The account's primary group when no other account is in it: no member listed but the account
// itself, and no other account with it as its primary group.
gid_t OwnGroupOf(uid_t uid) {
    constexpr gid_t None = static_cast<gid_t>(-1);
    std::vector<char> buffer(1 << 16);
    struct passwd self {};
    struct passwd* found = nullptr;
    // An account that does not exist is no error for getpwuid_r: it returns 0 and leaves `found`
    // null, so both are tested.
    if (::getpwuid_r(uid, &self, buffer.data(), buffer.size(), &found) != 0 || !found)
        return None;
    const gid_t primary = self.pw_gid;
    const QByteArray name(self.pw_name);
    std::vector<char> groupBuffer(1 << 20);
    struct group entry {};
    struct group* group = nullptr;
    if (::getgrgid_r(primary, &entry, groupBuffer.data(), groupBuffer.size(), &group) != 0 ||
        !group)
        return None;
    // The member list commonly omits accounts that have the group as their primary one, hence the
    // second search below.
    for (char** member = group->gr_mem; member && *member; ++member)
        if (name != *member)
            return None;
    // Another account with that group as its primary one shares it.
    ::setpwent();
    bool shared = false;
    while (const struct passwd* other = ::getpwent())
        shared = shared || (other->pw_gid == primary && other->pw_uid != uid);
    ::endpwent();
    return shared ? None : primary;
}

} // namespace

FolderAccount FolderAccount::OfThisProcess() {
    FolderAccount account = AloneOfThisProcess();
    // Root is skipped because it trusts no group anyway. The group counts only while it is also
    // the effective one: a process switched to another group gets none.
    if (account.uid != 0 && ::getegid() != 0)
        account.ownGroup =
            OwnGroupOf(account.uid) == ::getegid() ? ::getegid() : static_cast<gid_t>(-1);
    const std::optional<gid_t> suite = SuiteGroup::Id();
    if (!suite)
        return account;
    account.suiteGroup = *suite;
    account.inSuiteGroup = ::getegid() == account.suiteGroup;
    // A size of 0 only asks for the count. The effective group is tested separately above, since
    // getgroups may leave it out.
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
    // Only ERANGE, a buffer too small, leads to another try: 1024, 4096 and so on up to 1048576
    // bytes. Any other failure falls through to the number.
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
