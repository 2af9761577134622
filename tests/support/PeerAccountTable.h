#pragma once

#include "common/net/SuiteAccounts.h"
#include "tests/support/ForeignAccount.h"

#include <QString>
#include <optional>
#include <unistd.h>
#include <vector>

namespace tess::test {

// The rows every port of the suite is checked against: where a peer comes from (this
// computer's loopback, another of this computer's addresses, another host) and under which
// account, as the kernel would answer for it. The answers are given (a connection of a test
// comes from loopback under the test's account): `onThisComputer` stands for
// `LoopbackPeerAccount::IsOnThisComputer`, `account` for `LoopbackPeerAccount::Find` (nothing
// for another host: the kernel holds no socket of it), and `Allowed` for `SuiteAccounts`, with
// a stand-in member of the group `tessaline`, which the machine may not have.
struct PeerRow {
    QString origin;
    bool onThisComputer = false;
    QString who;
    std::optional<uint> account;

    // Root, the serving process's own account (the service's), or the member.
    bool AllowedAccount() const { return account && Allowed(*account); }

    static constexpr uint MemberUid = 4243;
    static constexpr uint OtherUid = 4244;
    static bool Allowed(uint uid) {
        return uid == MemberUid || SuiteAccounts::MayDriveTheSuite(uid);
    }

    std::string Trace() const { return (origin + " / " + who).toStdString(); }
};

inline std::vector<PeerRow> PeerRows() {
    struct Account {
        QString who;
        uint uid;
    };
    const Account accounts[] = {{"root", 0},
                                {"the service's account", static_cast<uint>(geteuid())},
                                {"a member", PeerRow::MemberUid},
                                {"another account", PeerRow::OtherUid},
                                {"nobody", ForeignAccount::NobodyUid}};
    std::vector<PeerRow> rows;
    for (const char* origin : {"loopback", "this computer's other address"})
        for (const Account& account : accounts)
            rows.push_back({origin, true, account.who, account.uid});
    // The kernel knows no account of another host, whoever runs the program there.
    rows.push_back({"another host", false, "any", std::nullopt});
    return rows;
}

} // namespace tess::test
