#pragma once

#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace tess::test {

// The IPv4 loopback address with `port` (0: a port the system chooses at bind), for the tests'
// and simulators' raw sockets.
inline sockaddr_in LoopbackAddress(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace tess::test
