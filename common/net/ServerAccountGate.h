#pragma once

#include "common/net/LoopbackPeerAccount.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tess {

// What every program of the suite believes of a server it is a client of on this computer: only
// what comes through connections whose far end the kernel gives to an expected account. A port
// of this computer is anyone's while its server is away; a listener of another account there
// would take the logins, the statements and the rows, and answer "success" to everything.
//
// The kernel's socket table over netlink tells it: this process's own established TCP
// connections to the server's port (the sockets of the table whose inode is one of this
// process's descriptors), and for each the owner of the far end's socket (`LoopbackPeerAccount`:
// for a server's accepted connection, the account of the listening socket that took it). A
// connection to another computer cannot be checked: it passes, and its trust is the network's
// (a trusted network or a tunnel). No connection found to a server of this computer refuses:
// nothing tells who answers.
//
// `CheckListener` looks before connecting (who listens on the port, `PortHolderAccount`): for a
// program about to hand the connection to a tool it cannot check afterwards, and so that
// nothing at all is sent to a stand-in already there. Only the check of the connections made
// is the proof: the port may change hands between the look and the connection.
//
// A client that holds its socket itself (the command port's clients) asks the same kernel
// lookup for it directly: `ListenerAccountCheck`.
class ServerAccountGate {
public:
    struct Verdict {
        bool passes = false;
        // The far end's account in words ("nobody (65534)", "inconnu") when it fails.
        QString holder;
        // The connections to a server of this computer that were checked.
        int checked = 0;
        explicit operator bool() const { return passes; }
    };

    // The accounts a Firebird server of this computer may run under: root (a server started
    // per connection by the system manager's socket unit), `firebird` (the packaged server's
    // account), the account the machine settings name (`DatabaseServerAccount` under the
    // database key: a server of the suite's own under an account of its own), and this
    // process's own (which could change the process anyway).
    static QList<uint> FirebirdServerAccounts();
    // True when `uid` is one of `accounts`.
    static bool Passes(uint uid, const QList<uint>& accounts);

    // This process's own established connections to `port` (to `address` alone when given).
    static QList<LoopbackPeerAccount::Connection>
    OwnConnections(quint16 port, const std::optional<QHostAddress>& address);
    // The same of the process whose sockets are `inodes` (port 0: to any port).
    static QList<LoopbackPeerAccount::Connection>
    ConnectionsOf(const QSet<quint64>& inodes, quint16 port,
                  const std::optional<QHostAddress>& address);
    // Every such connection whose far end is on this computer: its owner must be one of
    // `accounts`. None at all refuses.
    static Verdict CheckConnections(quint16 port, const std::optional<QHostAddress>& address,
                                    const QList<uint>& accounts);
    // The rule itself over the connections given: each far end of this computer one of
    // `accounts`. When a program's own attachment is judged (`Attached`), a far end the kernel
    // names no account for refuses, and so does no connection at all. While a tool runs
    // (`ToolRunning`), its connections come and go: none passes, and a far end not yet named
    // (a connection its server has not accepted yet, or has just closed) passes this time and is
    // not counted in `checked`; an account is what stops it.
    enum class Moment { Attached, ToolRunning };
    static Verdict Judge(const QList<LoopbackPeerAccount::Connection>& connections,
                         const QList<uint>& accounts, Moment moment);
    // Who listens on `address`:`port` of this computer: one of `accounts`, or nobody at all
    // (nothing would answer; the connection then fails on its own). An address of another
    // computer passes.
    static Verdict CheckListener(const QHostAddress& address, quint16 port,
                                 const QList<uint>& accounts);

    // True when the address is one of this computer's (loopback, an interface's).
    static bool IsThisComputer(const QHostAddress& address);

    // The dump request of the established sockets to `port` of one address family (AF_INET or
    // AF_INET6), and the connections read from the kernel's answer (its datagrams one after
    // another) whose socket inode is one of `inodes`. Tests give their own answers.
    static QByteArray Request(quint16 port, int family, quint32 sequence);
    static QList<LoopbackPeerAccount::Connection> ReadAnswer(const QByteArray& answer, quint16 port,
                                                             const QSet<quint64>& inodes,
                                                             quint32 sequence);
    // The inodes of this process's sockets (its descriptors' `socket:[n]`), or of process
    // `pid`'s (nothing when its descriptors cannot be read: it ended, or is another account's
    // and this one may not look).
    static QSet<quint64> OwnSocketInodes();
    // This process's socket descriptors by their sockets' inodes.
    static QHash<quint64, int> OwnSocketDescriptors();
    static QSet<quint64> SocketInodesOf(qint64 pid);

    // Tests stand a lookup of their own in for the kernel's owner of a connection's far end;
    // an empty one: the kernel's again.
    using Lookup = std::function<std::optional<uint>(const LoopbackPeerAccount::Connection&)>;
    static void SetLookupForTests(Lookup lookup);
};

} // namespace tess
