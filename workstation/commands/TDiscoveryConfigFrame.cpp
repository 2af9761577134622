/*
 * Lays the fields end to end with no separators, so the order of the appends alone fixes each
 * byte's offset.
 */
#include "workstation/commands/TDiscoveryConfigFrame.h"

namespace tess {

QByteArray TDiscoveryConfigFrame::Bytes() const {
    QByteArray frame = QByteArrayLiteral("Tessaline centrale W ");
    frame.append(char(number));
    // Six bytes whatever the length of `mac`, so the later fields keep their offsets.
    frame.append(mac.left(6).leftJustified(6, '\0'));
    frame.append(dhcp ? 'O' : 'N');
    frame.append(char(port >> 8));
    frame.append(char(port & 0xFF));
    for (const Address* address : {&ip, &mask, &gateway, &dns, &pcAddress})
        for (quint8 octet : *address)
            frame.append(char(octet));
    frame.append('\0');
    return frame;
}

} // namespace tess
