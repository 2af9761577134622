#pragma once

#include <QByteArray>

namespace tess {

// The 10-byte event record that the centralisation service pushes to the gateway: byte 0 the
// object type, bytes 1-2 the object number, bytes 3-4 the user, bytes 5-6 the event code,
// byte 7 a detail, bytes 8-9 the service's counter; numbers big-endian. The gateway reads three
// fields and passes the record on unchanged.
struct EventRecord {
    static constexpr int Size = 10;

    static int ObjectType(const QByteArray& record);
    static int ObjectNumber(const QByteArray& record);
    static int EventCode(const QByteArray& record);
};

} // namespace tess
