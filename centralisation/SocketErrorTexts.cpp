/*
 * Sorts Qt socket errors into the numbers of log texts, through one switch that keeps no state.
 */
#include "centralisation/SocketErrorTexts.h"

namespace tess {

int SocketErrorTextNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        return 0;
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketTimeoutError:
        return 266; // connect
    case QAbstractSocket::NetworkError:
        return 265; // receive: the connection broke while it was read
    case QAbstractSocket::DatagramTooLargeError:
    case QAbstractSocket::SocketResourceError:
        return 264; // send
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::AddressInUseError:
        return 268; // accept
    // Codes not listed above, those a later Qt may add included, count as general; no branch gives
    // 267, the disconnect text.
    default:
        return 263; // general
    }
}

} // namespace tess
