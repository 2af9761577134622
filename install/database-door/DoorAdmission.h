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
// A member's connection goes on only when its first packet is an `op_connect` naming a database
// (`MayAsk`): a service attach is refused (the service manager's backups and its other actions
// write files of the client's naming as the instance's account), and so is anything else first
// (an `op_dummy` before a service attach, which the engine skips). The suite's own accounts and
// the instance's keep the service manager.
//
// A member's account whose engines keep ending on signals (a statement that faults its engine,
// in a loop) is held back (`EngineEndedMidWork`): its new connections refused for a while that
// doubles with each such end, from `HoldBackFirstMs` to `HoldBackMostMs`, counted in the port's
// line ("compte retenu"), forgotten once none ended for `HoldBackMostMs`. Never root's, the
// service's or the instance's: their engines may be the ones a member's doing ended.
class DoorAdmission {
public:
    static constexpr int RefusedAccountMemoryMs = 60 * 1000;
    // How many of a member's engines may end on a signal before its account is held back, and
    // for how long at first and at most.
    static constexpr int EndsBeforeHoldBack = 2;
    static constexpr int HoldBackFirstMs = 1000;
    static constexpr int HoldBackMostMs = 60 * 1000;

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
    // `asks`: a member's only for a database, anything else counted in the port's line. The
    // caller closes a refused one and releases its place.
    bool MayAsk(const QString& address, const Verdict& verdict, FirstPacket::Asks asks);
    // An engine started for `uid` is counted as one of its places, its account's bound aside
    // (one found running, started by a door that ran before in this process); false when the
    // total is full.
    bool Place(uint uid);
    // An engine of `uid`'s connection ended on a signal: a member's account counts it towards
    // its holding back. Returns how long it is held back now (0: not).
    int EngineEndedMidWork(uint uid);
    // An admitted connection of `uid` has ended (closed before its engine, or its engine ended).
    void Release(uint uid);
    // A connection admitted and then closed for saying nothing within its bound: counted in the
    // port's line.
    void CountSilent(const QString& address, uint uid);

    int Count(uint uid) const;
    // Whether `uid` is root's or the service's account.
    bool IsSuite(uint uid) const { return rule_(uid) == Account::Suite; }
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
    struct HeldBack {
        int ends = 0;
        qint64 lastEndMs = 0;
        qint64 untilMs = 0;
    };
    QHash<uint, HeldBack> heldBack_;
    QElapsedTimer clock_;
};

} // namespace tess
