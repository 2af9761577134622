#pragma once

#include <QByteArrayView>

namespace tess {

// What a Firebird client asks for, read from the first bytes of its connection (looked at, left
// in place for the engine). Every client of the remote protocol opens with `op_connect`, in XDR
// (big-endian 32-bit words, strings as a length and bytes padded to four): the operation (1),
// the operation it prepares (`op_attach`, 19, for a database and the service manager alike;
// `op_create`, 20, for a database made), the protocol's version, the client's architecture, then
// the name it attaches: a database's path or alias, and nothing for the service manager
// (Firebird 3's clients). A name "service_mgr", or `op_service_attach` (82) as the operation
// prepared, is taken as a service attach too; any other operation prepared, or any other first
// operation (an `op_dummy`, which the engine skips before reading the next packet), is no
// database's attach. So a service attach is told from a database's by that name alone, as far as
// the first packet goes: a client that names a database there may still ask the engine for the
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
        // Not an `op_connect` naming a database (another operation first, another operation
        // prepared): what the engine makes of it is not the door's to guess.
        Unknown,
    };

    static Asks Read(QByteArrayView bytes);
};

} // namespace tess
