#include "common/LoopbackPeerAccount.h"

#include <QFile>
#include <QList>
#include <QTcpSocket>

#include <cstring>

namespace tess {

namespace {

// One end as the kernel prints it: the address as 32-bit words in the machine's order, each
// holding four bytes of the address in network order, a colon, the port in hexadecimal.
bool ParseEnd(const QByteArray& text, QHostAddress& address, quint16& port) {
    const int colon = text.indexOf(':');
    if (colon < 0)
        return false;
    const QByteArray hex = text.left(colon);
    if (hex.size() != 8 && hex.size() != 32)
        return false;
    bool ok = false;
    const uint value = text.mid(colon + 1).toUInt(&ok, 16);
    if (!ok || value > 0xFFFF)
        return false;
    port = static_cast<quint16>(value);
    quint8 bytes[16] = {};
    for (int word = 0; word < hex.size() / 8; ++word) {
        const quint32 raw = hex.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return false;
        std::memcpy(bytes + 4 * word, &raw, 4);
    }
    if (hex.size() == 8) {
        address.setAddress(static_cast<quint32>(bytes[0]) << 24 |
                           static_cast<quint32>(bytes[1]) << 16 |
                           static_cast<quint32>(bytes[2]) << 8 | bytes[3]);
    } else {
        address.setAddress(bytes);
    }
    return true;
}

bool SameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

} // namespace

std::optional<uint> LoopbackPeerAccount::Find(const QTcpSocket& accepted) {
    return Find(Connection{accepted.peerAddress(), accepted.peerPort(), accepted.localAddress(),
                           accepted.localPort()});
}

std::optional<uint> LoopbackPeerAccount::Find(const Connection& connection) {
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The files are made as they are read: readAll takes one consistent copy.
        if (const auto owner = FindInTable(file.readAll(), connection))
            return owner;
    }
    return std::nullopt;
}

QString LoopbackPeerAccount::PeerKey(const QTcpSocket& accepted, const Lookup& lookup) {
    const QHostAddress peer = accepted.peerAddress();
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    const QHostAddress address = isV4 ? QHostAddress(v4) : peer;
    if (address.isLoopback()) {
        const std::optional<uint> owner = lookup ? lookup(accepted) : Find(accepted);
        if (owner)
            return QStringLiteral("compte %1").arg(*owner);
    }
    return address.toString();
}

std::optional<uint> LoopbackPeerAccount::FindInTable(const QByteArray& table,
                                                     const Connection& connection) {
    const QList<QByteArray> lines = table.split('\n');
    // Fields: number, local end, remote end, state, queues, timer, retransmits, owner, time-out,
    // inode, ...
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10)
            continue;
        QHostAddress local;
        QHostAddress remote;
        quint16 localPort = 0;
        quint16 remotePort = 0;
        if (!ParseEnd(fields[1], local, localPort) || !ParseEnd(fields[2], remote, remotePort))
            continue;
        if (localPort != connection.peerPort || remotePort != connection.localPort ||
            !SameAddress(local, connection.peer) || !SameAddress(remote, connection.local))
            continue;
        // A socket its process has closed (inode 0) is listed with the owner 0: whoever sent
        // and closed before the accept is nobody we know, never root.
        if (fields[9] == "0")
            return std::nullopt;
        bool ok = false;
        const uint owner = fields[7].toUInt(&ok);
        if (ok)
            return owner;
    }
    return std::nullopt;
}

} // namespace tess
