/*
 * Decides whether a network entered for a controller may become its login target. Validate picks
 * the address and port of the network named in CHOIX_RESEAU, passes them through Check, and only
 * then writes them to ADRESSE_IP and PORT. ShownAddress picks the network the same way but checks
 * nothing, so it can show an address that Validate would refuse. No state is kept between calls,
 * and Validate is the one method that changes its row.
 */
#include "workstation/link/NetworkValidation.h"

#include "common/IpAddressControl.h"

#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"

#include <QStringList>

namespace tess {

namespace {

constexpr int kAddressLength = 32; // ADRESSE_LAN, ADRESSE_WAN, ADRESSE_GPRS

// The four octets of a dotted IPv4 address, or false.
bool Octets(const QString& text, quint32& value) {
    // The split keeps empty parts: "1..2.3" has four parts and fails on the empty one, while
    // "1.2.3.4." has five and fails on the count.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    value = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 ||
            (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return false;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        const int octet = part.toInt();
        if (octet > 255)
            return false;
        value = (value << 8) | static_cast<quint32>(octet);
    }
    return true;
}

bool IsHostLabel(const QString& label) {
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
        label.endsWith(QLatin1Char('-')))
        return false;
    for (QChar c : label) {
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !digit && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

NetworkValidation::Network NetworkValidation::FromChoice(const QString& choice) {
    const QString text = choice.trimmed().toUpper();
    if (text == QLatin1String("LAN"))
        return Network::Lan;
    if (text == QLatin1String("WAN"))
        return Network::Wan;
    if (text == QLatin1String("GPRS"))
        return Network::Gprs;
    return Network::None;
}

QString NetworkValidation::ChoiceText(Network network) {
    switch (network) {
    case Network::Lan:
        return QStringLiteral("LAN");
    case Network::Wan:
        return QStringLiteral("WAN");
    case Network::Gprs:
        return QStringLiteral("GPRS");
    case Network::None:
        break;
    }
    return {};
}

bool NetworkValidation::IsIpv4Address(const QString& text) {
    // The workstation's one rule for a dotted address, shared with the address edit.
    return ::tess::IsIpv4Address(text);
}

bool NetworkValidation::IsAddress(const QString& text) {
    if (text.isEmpty() || text.size() > kAddressLength)
        return false;
    // A single character other than a digit or a dot makes the text a host name. "192.168.1" has
    // none, so it is judged as an IPv4 address and refused instead of passing as three valid
    // labels.
    bool numeric = true;
    for (QChar c : text) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            numeric = false;
    }
    if (numeric)
        return IsIpv4Address(text);
    const QStringList labels = text.split(QLatin1Char('.'));
    // A trailing dot leaves an empty last label, so "host." is refused.
    for (const QString& label : labels) {
        if (!IsHostLabel(label))
            return false;
    }
    return true;
}

bool NetworkValidation::IsPort(int port) {
    return port >= 1 && port <= 65535;
}

bool NetworkValidation::IsPortText(const QString& text, int& port) {
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // At most five digits get here, so the conversion cannot overflow: 99999 is read correctly and
    // then refused by IsPort. Leading zeros pass, so "00080" gives 80. A refusal leaves port as it
    // was.
    const int value = text.toInt();
    if (!IsPort(value))
        return false;
    port = value;
    return true;
}

bool NetworkValidation::IsSubnetMask(const QString& text) {
    quint32 value = 0;
    if (!Octets(text, value))
        return false;
    // Ones then zeros: the inverted mask plus one is a power of two.
    const quint32 hostBits = ~value;
    return (hostBits & (hostBits + 1)) == 0;
}

QString NetworkValidation::Check(const QString& address, int port) {
    if (!IsAddress(address))
        return MessageTable::Infos(56);
    if (!IsPort(port))
        return MessageTable::Infos(57);
    return {};
}

bool NetworkValidation::ChosenNetwork(const IdentificationRows::Row& row, QString& address,
                                      int& port) {
    switch (FromChoice(row.CHOIX_RESEAU)) {
    case Network::None:
        return false;
    case Network::Lan:
        address = row.ADRESSE_LAN;
        port = row.PORT_LAN;
        break;
    case Network::Wan:
        address = row.ADRESSE_WAN;
        port = row.PORT_WAN;
        break;
    case Network::Gprs:
        address = row.ADRESSE_GPRS;
        port = row.PORT_GPRS;
        break;
    }
    // IsAddress accepts no blanks, so an untrimmed column value would be refused.
    address = address.trimmed();
    return true;
}

QString NetworkValidation::Validate(IdentificationRows::Row& row) {
    QString address;
    int port = 0;
    if (!ChosenNetwork(row, address, port))
        return {};
    const QString refused = Check(address, port);
    if (!refused.isEmpty())
        return refused;
    // Written only after both checks passed, so a refusal never leaves a new address beside an old
    // port.
    row.ADRESSE_IP = address;
    row.PORT = port;
    return {};
}

QString NetworkValidation::ShownAddress(const IdentificationRows::Row& row) {
    if (!row.ADRESSE_IP.trimmed().isEmpty())
        return row.ADRESSE_IP;
    QString address;
    int port = 0;
    if (!ChosenNetwork(row, address, port) || address.isEmpty())
        return {};
    return address + QLatin1Char(' ') + TextTranslation::Localised(QStringLiteral("(à valider)"));
}

} // namespace tess
