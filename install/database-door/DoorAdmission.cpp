/*
 * Decides which accounts get a connection and keeps count of the places they hold. Judge and Place
 * each take one place, which a later Release gives back; MayAsk judges a first packet but leaves
 * the place to its caller. The place counts in `bounds_`, `memberCount_` and `isOwn_` have to
 * change together. Engines ended mid-work feed a hold that Judge applies to later connections.
 */
#include "install/database-door/DoorAdmission.h"

#include "common/net/RefusalCountLog.h"
#include "common/net/SuiteAccounts.h"

#include <pwd.h>

#include <algorithm>
#include <climits>

#include <vector>

namespace tess {

namespace {

QString Key(uint uid) {
    return QString::number(uid);
}

std::optional<uint> AccountUid(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const QByteArray local = name.toLocal8Bit();
    if (getpwnam_r(local.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return static_cast<uint>(found->pw_uid);
}

} // namespace

// With total 100 and perAccount 20, accounts other than Suite share 80 places, so they can't fill
// the last 20. The floor of 0 covers a perAccount above total.
DoorAdmission::DoorAdmission(RefusalCountLog& refusals, Rule rule, int total, int perAccount)
    : refusals_(refusals), rule_(std::move(rule)), bounds_(total, perAccount),
      memberBound_(std::max(0, total - perAccount)) {
    clock_.start();
}

DoorAdmission::Rule DoorAdmission::MachineAccounts(uint instanceUid, const QString& serviceAccount,
                                                   const QString& group) {
    // The service's account may be made after the door started: looked for until found.
    return [instanceUid, serviceAccount, group,
            service = AccountUid(serviceAccount)](uint uid) mutable {
        if (!service)
            service = AccountUid(serviceAccount);
        // Tested before the instance's account: a service running under that same account counts
        // as Suite.
        if (uid == 0 || (service && uid == *service))
            return Account::Suite;
        if (uid == instanceUid)
            return Account::Instance;
        return SuiteAccounts::IsInGroup(uid, group) ? Account::Member : Account::Stranger;
    };
}

DoorAdmission::Verdict DoorAdmission::Judge(const QString& address, std::optional<uint> uid) {
    Verdict verdict;
    if (!uid) {
        verdict.account = QStringLiteral("inconnu");
        refusals_.RefuseAtPort(address, QString(), QStringLiteral("compte inconnu"));
        return verdict;
    }
    const qint64 now = clock_.elapsed();
    auto refused = refused_.find(*uid);
    // Answers without asking the rule again. Retries don't renew `askedMs`, so an account added to
    // the group meanwhile is judged afresh once the memory runs out.
    if (refused != refused_.end() && now - refused->askedMs < RefusedAccountMemoryMs) {
        verdict.account = refused->name;
        refusals_.RefuseAtPort(address, verdict.account, QStringLiteral("compte non autorisé"));
        return verdict;
    }
    verdict.account = SuiteAccounts::NameAndNumber(*uid);
    verdict.kind = rule_(*uid);
    if (verdict.kind == Account::Stranger) {
        refused_.insert(*uid, Refused{now, verdict.account});
        refusals_.RefuseAtPort(address, verdict.account, QStringLiteral("compte non autorisé"));
        return verdict;
    }
    refused_.remove(*uid);
    const auto held = heldBack_.constFind(*uid);
    if (held != heldBack_.constEnd() && now < held->untilMs) {
        refusals_.RefuseAtPort(address, verdict.account,
                               QStringLiteral("compte retenu, ses moteurs arrêtés par un signal"));
        return verdict;
    }
    // An account counted already stays counted where it was until its last connection ends.
    const bool own = isOwn_.value(*uid, verdict.kind == Account::Suite);
    // The shared bound comes first: when it refuses, Admit isn't called and there is no place to
    // give back.
    if ((!own && memberCount_ >= memberBound_) || !bounds_.Admit(Key(*uid))) {
        refusals_.RefuseAtPort(address, verdict.account, QStringLiteral("trop de connexions"));
        return verdict;
    }
    isOwn_.insert(*uid, own);
    memberCount_ += own ? 0 : 1;
    verdict.admitted = true;
    return verdict;
}

bool DoorAdmission::MayAsk(const QString& address, const Verdict& verdict, FirstPacket::Asks asks) {
    // A member passes only with a named database. An incomplete packet would be refused too, which
    // is why the door waits for the rest before asking.
    if (verdict.kind != Account::Member || asks == FirstPacket::Asks::Database)
        return true;
    refusals_.RefuseAtPort(address, verdict.account,
                           asks == FirstPacket::Asks::ServiceManager
                               ? QStringLiteral("gestionnaire de services")
                               : QStringLiteral("premier paquet sans base nommée"));
    return false;
}

bool DoorAdmission::Place(uint uid) {
    const bool own = isOwn_.value(uid, rule_(uid) == Account::Suite);
    // The shared member bound isn't tested here, since these engines already run. `memberCount_`
    // may then pass it, and new members are refused until enough places are released.
    if (!bounds_.Admit(Key(uid), INT_MAX))
        return false;
    isOwn_.insert(uid, own);
    memberCount_ += own ? 0 : 1;
    return true;
}

int DoorAdmission::EngineEndedMidWork(uint uid) {
    if (rule_(uid) != Account::Member)
        return 0;
    const qint64 now = clock_.elapsed();
    HeldBack& held = heldBack_[uid];
    // Forgotten once none ended for the longest hold.
    if (held.ends > 0 && now - held.lastEndMs > HoldBackMostMs)
        held = HeldBack{};
    ++held.ends;
    held.lastEndMs = now;
    if (held.ends < EndsBeforeHoldBack)
        return 0;
    // At the threshold the hold is HoldBackFirstMs, then twice and four times that for the next
    // ends, up to HoldBackMostMs. Capping the shift at 16 keeps the 64-bit product from
    // overflowing however many ends are counted.
    const int doublings = std::min(held.ends - EndsBeforeHoldBack, 16);
    const int holdMs =
        static_cast<int>(std::min<qint64>(qint64(HoldBackFirstMs) << doublings, HoldBackMostMs));
    held.untilMs = now + holdMs;
    return holdMs;
}

void DoorAdmission::Release(uint uid) {
    // An account holding no counted place is ignored, so the counts don't drop below what was
    // taken.
    const auto counted = isOwn_.constFind(uid);
    if (counted == isOwn_.constEnd())
        return;
    bounds_.Release(Key(uid));
    memberCount_ -= *counted ? 0 : 1;
    // With the last place gone the Suite or member share is forgotten, and the next connection
    // settles it anew.
    if (bounds_.Count(Key(uid)) == 0)
        isOwn_.remove(uid);
}

void DoorAdmission::CountSilent(const QString& address, uint uid) {
    refusals_.RefuseAtPort(address, SuiteAccounts::NameAndNumber(uid),
                           QStringLiteral("connexion muette"));
}

int DoorAdmission::Count(uint uid) const {
    return bounds_.Count(Key(uid));
}

} // namespace tess
