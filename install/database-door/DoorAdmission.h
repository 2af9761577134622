#pragma once

#include "common/net/ConnectionBounds.h"
#include "install/database-door/FirstPacket.h"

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
// (`perAccount`), which stays the suite's own accounts' (root and the service's): members holding
// every place they may have never keep the service from attaching again. The instance's own
// account counts with the members: its connections through the port are the engines' own loops
// back into the instance (a member's `EXECUTE STATEMENT … ON EXTERNAL`), which a member's
// statement opens at will; nothing of the suite attaches through the port as that account.
//
// A member's connection whose first packet asks for the service manager is refused
// (`MayAsk`): its backups and its other actions write files of the client's naming as the
// instance's account. The suite's own accounts and the instance's keep it.
class DoorAdmission {
public:
    static constexpr int RefusedAccountMemoryMs = 60 * 1000;

    // Who an account is to the door.
    enum class Account {
        // Refused.
        Stranger,
        // Root and the service's account: their share of the total is kept for them.
        Suite,
        // The door's own account (the engines'): counted with the members.
        Instance,
        // A member of the suite's group.
        Member,
    };
    using Rule = std::function<Account(uint)>;

    struct Verdict {
        bool admitted = false;
        Account kind = Account::Stranger;
        // The account as the log names it ("nobody (65534)", "inconnu").
        QString account;
    };

    DoorAdmission(RefusalCountLog& refusals, Rule rule, int total, int perAccount);

    // The door's rule for the machine's accounts: root and the service's account (when the
    // system knows it, looked for again until it does), `instanceUid`, the group's members (none
    // when the group is unknown). Root stays root's when the door runs as root.
    static Rule MachineAccounts(uint instanceUid, const QString& serviceAccount,
                                const QString& group);

    // Judges a new connection from `address` whose peer's socket the kernel says `uid` owns
    // (nothing: it could not tell). An admitted connection counts for its account until
    // `Release`.
    Verdict Judge(const QString& address, std::optional<uint> uid);
    // Whether a connection `verdict` admitted may go on to an engine with a first packet that
    // `asks`: not a member's service attach, which is counted in the port's line. The caller
    // closes a refused one and releases its place.
    bool MayAsk(const QString& address, const Verdict& verdict, FirstPacket::Asks asks);
    // An admitted connection of `uid` has ended (closed before its engine, or its engine ended).
    void Release(uint uid);
    // A connection admitted and then closed for saying nothing within its bound: counted in the
    // port's line.
    void CountSilent(const QString& address, uint uid);

    int Count(uint uid) const;
    // The places root and the service's account hold.
    int OwnCount() const { return bounds_.Count() - memberCount_; }
    // The places the members and the instance's account hold.
    int MemberCount() const { return memberCount_; }
    // The places the members and the instance's account together may take.
    int MemberBound() const { return memberBound_; }

private:
    RefusalCountLog& refusals_;
    Rule rule_;
    ConnectionBounds bounds_;
    int memberBound_;
    int memberCount_ = 0;
    // Accounts counted, and whether each holds places of the suite's kept share.
    QHash<uint, bool> isOwn_;
    struct Refused {
        qint64 askedMs = 0;
        QString name;
    };
    QHash<uint, Refused> refused_;
    QElapsedTimer clock_;
};

} // namespace tess
