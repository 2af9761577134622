#pragma once

#include <QHostAddress>

namespace tess {

// Where the controller search sends and listens, and how fast its clocks tick. The defaults are
// the controllers' own: requests and configurations broadcast to port 4022 from local port
// 64505, answers received on port 4022 of every interface, ten search ticks of 1000 ms and a
// pause of 5000 ms after a configuration. Tests point it at 127.0.0.1, free ports (0) and their
// own ticks.
struct DiscoverySettings {
    static constexpr quint16 ControllerPort = 4022;
    static constexpr quint16 SenderPort = 64505;
    static constexpr int TickMs = 1000;
    static constexpr int ConfigurationPauseMs = 5000;

    QHostAddress destination{QHostAddress::Broadcast};
    quint16 destinationPort = ControllerPort;
    // The address both sockets bind to.
    QHostAddress bindAddress{QHostAddress::AnyIPv4};
    quint16 senderPort = SenderPort;
    quint16 listenPort = ControllerPort;
    int tickMs = TickMs;
    int configurationPauseMs = ConfigurationPauseMs;
};

} // namespace tess
