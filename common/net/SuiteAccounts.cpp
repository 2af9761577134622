/*
 * Answers who an account is and whether it may drive the suite, from the system's user and group
 * entries. Nothing is cached here: each call asks the system again, which can be slow where
 * accounts come from a directory. An account or group that cannot be found counts as not a member.
 */
#include "common/net/SuiteAccounts.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tess {

namespace {

// The account's entry: name and primary group; false when the system knows no such account.
bool AccountEntry(uint uid, QByteArray& name, gid_t& primary) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) ==
           ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return false;
    // Copied, because `pw_name` points into `buffer`, which is gone on return.
    name = QByteArray(found->pw_name);
    primary = found->pw_gid;
    return true;
}

bool GroupId(const QString& group, gid_t& gid) {
    long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct group entry {};
    struct group* found = nullptr;
    const QByteArray name = group.toLocal8Bit();
    // ERANGE asks for a larger buffer, as for accounts; the result is null for an unknown group.
    while (getgrnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return false;
    gid = found->gr_gid;
    return true;
}

} // namespace

bool SuiteAccounts::MayDriveTheSuite(uint uid) {
    // Settled before any group is looked up, so root and the process's own account pass even when
    // the group does not exist.
    if (uid == 0 || uid == static_cast<uint>(geteuid()))
        return true;
    return IsInGroup(uid, QString::fromLatin1(GroupName));
}

QString SuiteAccounts::AccountName(uint uid) {
    QByteArray name;
    gid_t primary = 0;
    // An account without an entry is shown by its number, so `NameAndNumber` gives "1234 (1234)".
    return AccountEntry(uid, name, primary) ? QString::fromLocal8Bit(name) : QString::number(uid);
}

QString SuiteAccounts::NameAndNumber(uint uid) {
    return QStringLiteral("%1 (%2)").arg(AccountName(uid)).arg(uid);
}

bool SuiteAccounts::IsInGroup(uint uid, const QString& group) {
    gid_t wanted = 0;
    QByteArray name;
    gid_t primary = 0;
    if (!GroupId(group, wanted) || !AccountEntry(uid, name, primary))
        return false;
    // The primary group comes from the account's own entry and settles the matter without listing
    // the others.
    if (primary == wanted)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small the call fails and puts the number needed in `count`: with 90
    // groups, 64 becomes 90 and the second try fits.
    while (getgrouplist(name.constData(), primary, groups.data(), &count) < 0)
        groups.resize(static_cast<size_t>(count));
    // Cut to the groups really written; the unused zeros would otherwise read as membership of
    // group 0.
    groups.resize(static_cast<size_t>(count));
    for (gid_t gid : groups)
        if (gid == wanted)
            return true;
    return false;
}

} // namespace tess
