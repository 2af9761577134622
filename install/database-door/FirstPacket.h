#pragma once

#include <QByteArrayView>

namespace tess {

// What a Firebird client asks for, read from the first bytes of its connection (looked at, left
// in place for the engine). Every client of the remote protocol opens with `op_connect`, in XDR
// (big-endian 32-bit words, strings as a length and bytes padded to four): the operation (1),
// the operation it prepares (`op_attach`, 19, for a database and the service manager alike),
// the protocol's version, the client's architecture, then the name it attaches: a database's
// path or alias, and nothing for the service manager (Firebird 3's clients). A name
// "service_mgr", or `op_service_attach` (82) as the operation prepared, is taken as a service
// attach too. So a service attach is told from a database's by that name alone, as far as the
// first packet goes: a client that names a database there may still ask the engine for the
// service manager later on the same connection, where the door no longer reads (and past the
// wire's encryption could not).
class FirstPacket {
public:
    // Enough bytes to read the name of a service attach whole.
    static constexpr int PeekSize = 64;

    enum class Asks {
        // Too few bytes yet to tell.
        Incomplete,
        Database,
        ServiceManager,
        // Not an `op_connect`: the engine refuses it.
        Unknown,
    };

    static Asks Read(QByteArrayView bytes);
};

} // namespace tess
