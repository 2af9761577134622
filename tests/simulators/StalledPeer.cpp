/*
 * Makes plain sockets with a tiny receive buffer, so that a sender soon finds its data stuck on
 * its own side. An object serves for one Connect or one Listen: either stores its descriptor in
 * fd_, which the destructor closes.
 */
#include "tests/simulators/StalledPeer.h"

#include "tests/support/LoopbackAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess::test {

namespace {

// The system raises this to its own minimum.
constexpr int SmallestReceiveBuffer = 1;

int SmallSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0) {
        // Set before the connection is made, so that the window it announces stays small.
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &SmallestReceiveBuffer,
                     sizeof(SmallestReceiveBuffer));
    }
    return fd;
}

} // namespace

StalledPeer::~StalledPeer() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool StalledPeer::Connect(quint16 port) {
    fd_ = SmallSocket();
    const sockaddr_in address = LoopbackAddress(port);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)))
        return false;
    port_ = port;
    return true;
}

bool StalledPeer::Listen() {
    fd_ = SmallSocket();
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof(address);
    // The order matters: bind picks the free port asked for by port 0, and getsockname then reads
    // it back.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ||
        ::listen(fd_, 4) || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length))
        return false;
    port_ = ntohs(address.sin_port);
    return true;
}

} // namespace tess::test
