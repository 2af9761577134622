#pragma once

#include "tests/support/ForeignAccount.h"

#include <QByteArray>
#include <QList>

namespace tess::test {

// A stand-in for a Firebird server, run by another account on a port of this computer (the
// server's, while the server is away): it speaks just enough of the wire protocol to take a
// client's login and attachment and answer "success" to every request after, and reports every
// byte it received, so that a test sees what a client would hand it.
//
// `Mode::Accept` answers the connection as accepted and already authenticated; `Mode::AskLegacy`
// answers it naming the legacy login method, to which a client that offers it sends a hash of
// the password; `Mode::AcceptThenHold` answers the connection as `Accept` does and then nothing
// more (the attachment's request is read and never answered), as a listener that holds a client
// once it has its request. On 127.0.0.1, or on ::1 (the IPv6 side of `localhost`) with `ipv6`.
class FirebirdStandIn {
public:
    enum class Mode { Accept, AskLegacy, AcceptThenHold };

    FirebirdStandIn(quint16 port, Mode mode, bool ipv6 = false, int ms = 120000,
                    uid_t uid = ForeignAccount::NobodyUid, gid_t gid = ForeignAccount::NogroupGid);
    // True once it listens (runs the event loop meanwhile).
    bool WaitListening(int ms = 10000);
    // The connections it took, and the operation codes of the packets that opened each read.
    int Accepted();
    QList<int> Operations();
    // How long each connection its peer ended was held, in ms from its acceptance.
    QList<int> HeldMs();
    // Every byte its peers sent.
    QByteArray Received();
    void Stop() { child_.Kill(); }

    // The wire protocol's operation codes the tests look for.
    static constexpr int OpConnect = 1;
    static constexpr int OpAttach = 19;
    static constexpr int OpCreate = 20;
    static constexpr int OpContinueAuthentication = 92;
    static constexpr int OpPrepareStatement = 68;
    static constexpr int OpTransaction = 29;

private:
    ForeignChild child_;
};

} // namespace tess::test
