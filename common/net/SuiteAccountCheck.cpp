/*
 * Admits or refuses a peer by the account that owns its socket. `Accepts` gets the account from
 * the lookup, leaves the decision to `Judge`, and reports a refusal to the log; `Judge` keeps the
 * memory of refused accounts that spares the policy repeated questions.
 */
#include "common/net/SuiteAccountCheck.h"

#include "common/net/LoopbackPeerAccount.h"
#include "common/net/PeerAddress.h"
#include "common/net/RefusalCountLog.h"
#include "common/net/SuiteAccounts.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace tess {

SuiteAccountCheck::SuiteAccountCheck(RefusalCountLog& refusals) : refusals_(refusals) {
    clock_.start();
    // Fills the three seams with their defaults, so they can be called without a test for empty.
    Set({}, {});
}

void SuiteAccountCheck::Set(Lookup lookup, Policy policy, Locality locality) {
    locality_ = locality ? std::move(locality) : [](const QTcpSocket& socket) {
        return LoopbackPeerAccount::IsOnThisComputer(socket);
    };
    lookup_ = lookup ? std::move(lookup)
                     : [](const QTcpSocket& socket) { return LoopbackPeerAccount::Find(socket); };
    policy_ = policy ? std::move(policy) : Policy(&SuiteAccounts::MayDriveTheSuite);
    // Refusals remembered under the former policy would otherwise outlive it.
    refused_.clear();
}

bool SuiteAccountCheck::Accepts(const QTcpSocket& socket, QString& account) {
    const std::optional<uint> uid = lookup_(socket);
    QString reason;
    if (Judge(uid, account, reason))
        return true;
    // The log gets an empty name for an unknown account, while the caller's `account` reads
    // "inconnu".
    refusals_.RefuseAtPort(PeerAddress::Text(socket), uid ? account : QString(), reason);
    return false;
}

bool SuiteAccountCheck::Judge(std::optional<uint> uid, QString& account, QString& reason) {
    if (!uid) {
        account = QStringLiteral("inconnu");
        reason = QStringLiteral("compte inconnu");
        return false;
    }
    // An account refused lately is refused on the kernel's answer alone: a flood of its
    // connections never reaches the account base.
    const qint64 now = clock_.elapsed();
    auto refused = refused_.find(*uid);
    // Refused at 5000 ms, an account is refused from memory up to 64999 and put to the policy
    // again at 65000. Refusals in between leave `askedMs` alone, so steady retries do not prolong
    // it. Accepted accounts are not remembered.
    if (refused == refused_.end() || now - refused->askedMs >= RefusedAccountMemoryMs) {
        account = SuiteAccounts::NameAndNumber(*uid);
        if (policy_(*uid)) {
            refused_.remove(*uid);
            lastAccount_ = *uid;
            return true;
        }
        refused = refused_.insert(*uid, Refused{now, account});
    }
    account = refused->name;
    reason = QStringLiteral("compte non autorisé");
    return false;
}

} // namespace tess
