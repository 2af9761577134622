#pragma once

#include <QByteArray>

namespace tess {

// The search request every controller on the network answers: the 20 ASCII bytes
// "Tessaline centrale ?" (byte 19 "?").
class TDiscoveryRequest {
public:
    static constexpr int Size = 20;
    static QByteArray Bytes() { return QByteArrayLiteral("Tessaline centrale ?"); }
};

} // namespace tess
