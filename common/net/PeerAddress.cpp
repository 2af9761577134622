/*
 * Reduces an address to the IPv4 form it carries, or returns it unchanged when it has none, and
 * builds both text forms on that.
 */
#include "common/net/PeerAddress.h"

#include <QTcpSocket>

namespace tess {

QHostAddress PeerAddress::Plain(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

QString PeerAddress::Text(const QHostAddress& address) {
    return Plain(address).toString();
}

QString PeerAddress::Text(const QTcpSocket& socket) {
    return Text(socket.peerAddress());
}

} // namespace tess
