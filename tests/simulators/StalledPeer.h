#pragma once

#include <QtGlobal>

namespace tess::test {

// A peer on loopback that never reads: either a client connected to a port, or a listener
// whose connections are completed by the system and never accepted. Its receive buffer is made
// as small as the system allows, so that what is sent to it soon stays with the sender. Plain
// sockets, outside Qt's event loop, so that nothing ever reads on its behalf.
class StalledPeer {
public:
    StalledPeer() = default;
    ~StalledPeer();
    StalledPeer(const StalledPeer&) = delete;
    StalledPeer& operator=(const StalledPeer&) = delete;

    // Connects to 127.0.0.1:port; true once connected.
    bool Connect(quint16 port);
    // Listens on 127.0.0.1 (any free port); true when listening.
    bool Listen();
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

} // namespace tess::test
