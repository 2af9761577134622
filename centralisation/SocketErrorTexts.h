#pragma once

#include <QAbstractSocket>

namespace tess {

// The server's socket errors are logged, never raised, with a text by error kind: general 263,
// send 264, receive 265, connect 266, disconnect 267, accept 268. Qt's error codes map onto
// those kinds here; 0 means "no text" (an ordinary close by the peer is no error).
int SocketErrorTextNumber(QAbstractSocket::SocketError error);

} // namespace tess
