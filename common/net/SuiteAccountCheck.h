#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class QTcpSocket;

namespace tess {

class RefusalCountLog;

// The admission rule of every port the suite serves to accounts of this machine (the service's
// command port, the gateway's supervision port for a client on this computer): only an
// account allowed to drive the suite (`SuiteAccounts`: root, the serving process's own account,
// the members of the group `tessaline`). The account is the kernel's answer for the peer's
// socket alone (`LoopbackPeerAccount`), the same cost however many sockets the machine holds;
// an account once refused is refused again for a minute on that answer alone, without asking
// the account base (user and group files, a directory). Every refusal is counted in the port's
// one line a minute (`RefusalCountLog::RefuseAtPort`): "compte non autorisé" with the account's
// name and number, "compte inconnu" for a peer gone before its account could be read.
class SuiteAccountCheck {
public:
    // How long a refused account stays refused without a new look at the account base.
    static constexpr int RefusedAccountMemoryMs = 60 * 1000;

    // The seams: who owns the peer's end of an accepted connection (nothing when it cannot be
    // told: refused), and whether that account may drive the suite.
    using Lookup = std::function<std::optional<uint>(const QTcpSocket&)>;
    using Policy = std::function<bool(uint)>;
    // Whether the peer is on this computer, whatever its address (its account then decides).
    using Locality = std::function<bool(const QTcpSocket&)>;

    explicit SuiteAccountCheck(RefusalCountLog& refusals);

    // True when the peer's account may use the port; `account` is then its name and number.
    // A refusal is counted in the port's line.
    bool Accepts(const QTcpSocket& socket, QString& account);
    // The rule alone, on the kernel's answer for a peer (nothing: gone before it was read),
    // without counting the refusal: true when the account may use the port; `account` is its
    // name and number ("inconnu" for none), `reason` why it is refused. For a port that judges
    // its connections on a thread of their own and counts the refusals on its own thread; one
    // caller at a time.
    bool Judge(std::optional<uint> uid, QString& account, QString& reason);
    // The account of the last accepted peer, as a number.
    uint LastAccount() const { return lastAccount_; }

    // True when the peer is on this computer (`LoopbackPeerAccount::IsOnThisComputer`): a peer
    // the port must then check with `Accepts`, whatever address it came from. A peer of another
    // host is the port's address rule's alone.
    bool IsLocal(const QTcpSocket& socket) const { return locality_(socket); }

    // Empty seams stand for the kernel's answers and `SuiteAccounts::MayDriveTheSuite`.
    void Set(Lookup lookup, Policy policy, Locality locality = {});

private:
    RefusalCountLog& refusals_;
    Lookup lookup_;
    Policy policy_;
    Locality locality_;
    // Accounts refused lately: when (on `clock_`) the account base was last asked, the name.
    struct Refused {
        qint64 askedMs = 0;
        QString name;
    };
    QHash<uint, Refused> refused_;
    QElapsedTimer clock_;
    uint lastAccount_ = 0;
};

} // namespace tess
