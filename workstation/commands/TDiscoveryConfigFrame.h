#pragma once

#include <QByteArray>
#include <array>

namespace tess {

// The network set-up of one controller, broadcast like the request and applied by the
// controller whose MAC address it carries: 52 bytes.
//
// | bytes | field                                                          |
// |-------|----------------------------------------------------------------|
// | 0-20  | "Tessaline centrale W "                                        |
// | 21    | new address number                                             |
// | 22-27 | MAC address of the controller                                  |
// | 28    | "O" DHCP, "N" fixed address                                    |
// | 29-30 | new LAN port, big-endian                                       |
// | 31-46 | new IP address, mask, gateway, DNS (4 each, first octet first) |
// | 47-50 | address of this PC for the centralisation, 0.0.0.0 for none    |
// | 51    | 0                                                              |
struct TDiscoveryConfigFrame {
    static constexpr int Size = 52;
    using Address = std::array<quint8, 4>;

    quint8 number = 0;
    QByteArray mac; // 6 bytes
    bool dhcp = false;
    quint16 port = 0;
    Address ip{};
    Address mask{};
    Address gateway{};
    Address dns{};
    Address pcAddress{};

    QByteArray Bytes() const;
};

} // namespace tess
