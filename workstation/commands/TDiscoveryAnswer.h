#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace tess {

// The model byte of a discovery answer.
enum class ControllerModelCode : quint8 { Model6130 = 0x1B, Model6150 = 0x2B, Model6170 = 0x4B };

// One controller's answer to the search request: a datagram of at least 20 bytes whose byte 19
// is "R", of which the first 64 bytes are kept (a shorter answer reads zeros past its end).
//
// | bytes | field                                   |
// |-------|-----------------------------------------|
// | 21    | address number, 1 to 10                 |
// | 22-27 | MAC address                             |
// | 28    | DHCP: "O" on                            |
// | 29-30 | LAN port, big-endian                    |
// | 31-46 | IP address, mask, gateway, DNS (4 each) |
// | 47    | model code                              |
// | 48-49 | version, major and minor                |
class TDiscoveryAnswer {
public:
    static constexpr int MinimumSize = 20;
    static constexpr int KeptSize = 64;
    static constexpr int MarkerByte = 19;
    static constexpr char AnswerMarker = 'R';
    // Where the four addresses start.
    enum Address { IpAddress = 31, SubnetMask = 35, Gateway = 39, Dns = 43 };

    // True for a datagram that is an answer (never a request "?" or a configuration "W").
    static bool IsAnswer(const QByteArray& datagram);

    TDiscoveryAnswer() : bytes_(KeptSize, '\0') {}
    // The first 64 bytes of `datagram`.
    explicit TDiscoveryAnswer(const QByteArray& datagram);

    const QByteArray& Bytes() const { return bytes_; }
    quint8 Byte(int index) const { return static_cast<quint8>(bytes_.at(index)); }

    int Number() const { return Byte(21); }
    QByteArray Mac() const { return bytes_.mid(22, 6); }
    bool Dhcp() const { return bytes_.at(28) == 'O'; }
    int Port() const { return Byte(29) << 8 | Byte(30); }
    std::array<quint8, 4> AddressBytes(Address address) const;
    int ModelCode() const { return Byte(47); }

    // A controller still in its factory configuration answers with IP 10.0.m4.m5, m4 and m5
    // being bytes 4 and 5 of its MAC address.
    bool IsFactoryConfiguration() const;

    // The texts of its grid row.
    // The last three bytes of the MAC address, "%02X:%02X:%02X".
    QString MacCell() const;
    // "6130", "6150", "6170"; empty for another code.
    QString ModelCell() const;
    // Major number, ".", minor number on three digits ("1.002").
    QString VersionCell() const;
    QString NumberCell() const { return QString::number(Number()); }
    QString DhcpCell(const QString& yes, const QString& no) const { return Dhcp() ? yes : no; }
    QString PortCell() const { return QString::number(Port()); }
    // Dotted decimal, empty for 0.0.0.0.
    QString AddressCell(Address address) const;

private:
    QByteArray bytes_;
};

} // namespace tess
