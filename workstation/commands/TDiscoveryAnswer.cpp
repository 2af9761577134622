/*
 * Recognises a discovery datagram by its size and marker byte, then formats cell texts from fixed
 * byte positions of a padded copy. The constructor does not test the marker, so IsAnswer has to be
 * asked first.
 */
#include "workstation/commands/TDiscoveryAnswer.h"

namespace tess {

bool TDiscoveryAnswer::IsAnswer(const QByteArray& datagram) {
    // The size is tested first, as at() must not be called past the end.
    return datagram.size() >= MinimumSize && datagram.at(MarkerByte) == AnswerMarker;
}

TDiscoveryAnswer::TDiscoveryAnswer(const QByteArray& datagram) : bytes_(datagram.left(KeptSize)) {
    // Fields past the end of a short answer read as zeros, as in a cleared slot.
    bytes_.append(KeptSize - bytes_.size(), '\0');
}

std::array<quint8, 4> TDiscoveryAnswer::AddressBytes(Address address) const {
    return {Byte(address), Byte(address + 1), Byte(address + 2), Byte(address + 3)};
}

// True for 10.0.x.y where x and y are bytes 26 and 27, the last two MacCell shows: 12:34 there
// goes with 10.0.18.52.
bool TDiscoveryAnswer::IsFactoryConfiguration() const {
    const std::array<quint8, 4> ip = AddressBytes(IpAddress);
    return ip[0] == 10 && ip[1] == 0 && ip[2] == Byte(26) && ip[3] == Byte(27);
}

QString TDiscoveryAnswer::MacCell() const {
    return QString::asprintf("%02X:%02X:%02X", Byte(25), Byte(26), Byte(27));
}

QString TDiscoveryAnswer::ModelCell() const {
    switch (ControllerModelCode(ModelCode())) {
    case ControllerModelCode::Model6130:
        return QStringLiteral("6130");
    case ControllerModelCode::Model6150:
        return QStringLiteral("6150");
    case ControllerModelCode::Model6170:
        return QStringLiteral("6170");
    }
    return {};
}

QString TDiscoveryAnswer::VersionCell() const {
    // The second number is padded to three digits: bytes 2 and 7 give "2.007".
    return QString::asprintf("%d.%03d", Byte(48), Byte(49));
}

QString TDiscoveryAnswer::AddressCell(Address address) const {
    const std::array<quint8, 4> a = AddressBytes(address);
    if (a == std::array<quint8, 4>{})
        return {};
    return QString::asprintf("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

} // namespace tess
