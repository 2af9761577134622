#pragma once

#include "common/net/ConnectionBounds.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace tess {

class RefusalCountLog;

// Who the door of the suite's Firebird instance lets through to an engine, judged on the
// kernel's answer for the peer's socket alone, before anything is read from the connection:
// root, the door's own account (the instance's), the service's account and the members of the
// suite's group. Any other account, and a peer whose account cannot be told, is refused and
// counted in the port's one line a minute (`RefusalCountLog::RefuseAtPort`); an account once
// refused is refused again for a minute without a new look at the account base, so that a
// flood of its connections costs one kernel lookup each.
//
// Admitted connections are bounded per account and in all, an engine's connection counting
// until the engine ends. The members together take at most the total less one account's share
// (`perAccount`), which stays the suite's own accounts' (root, the service's, the instance's):
// members holding every place they may have never keep the service from attaching again.
class DoorAdmission {
public:
    static constexpr int RefusedAccountMemoryMs = 60 * 1000;

    // Whether an account is one of the suite's own (root, the instance's, the service's), and
    // whether it is a member of the group.
    using Rule = std::function<bool(uint)>;

    struct Verdict {
        bool admitted = false;
        // The account as the log names it ("nobody (65534)", "inconnu").
        QString account;
    };

    DoorAdmission(RefusalCountLog& refusals, Rule own, Rule member, int total, int perAccount);

    // The door's rule for the machine's accounts: own = root, `instanceUid`, the service's
    // account (when the system knows it); member = the group's members (none when the group is
    // unknown).
    static Rule OwnAccounts(uint instanceUid, const QString& serviceAccount);
    static Rule GroupMembers(const QString& group);

    // Judges a new connection from `address` whose peer's socket the kernel says `uid` owns
    // (nothing: it could not tell). An admitted connection counts for its account until
    // `Release`.
    Verdict Judge(const QString& address, std::optional<uint> uid);
    // An admitted connection of `uid` has ended (closed before its engine, or its engine ended).
    void Release(uint uid);
    // A connection admitted and then closed for saying nothing within its bound: counted in the
    // port's line.
    void CountSilent(const QString& address, uint uid);

    int Count(uint uid) const;
    int OwnCount() const { return bounds_.Count() - memberCount_; }
    int MemberCount() const { return memberCount_; }
    // The places the members together may take.
    int MemberBound() const { return memberBound_; }

private:
    RefusalCountLog& refusals_;
    Rule ownRule_;
    Rule memberRule_;
    ConnectionBounds bounds_;
    int memberBound_;
    int memberCount_ = 0;
    // Accounts counted, and whether each is one of the suite's own.
    QHash<uint, bool> isOwn_;
    struct Refused {
        qint64 askedMs = 0;
        QString name;
    };
    QHash<uint, Refused> refused_;
    QElapsedTimer clock_;
};

} // namespace tess
