#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace tess {

// The address the controllers send their events to when the search configures them: this PC's
// first IPv4 address that is not a loopback one. The host name comes first; Debian maps it to
// 127.0.1.1, which would send the events to the controller itself, so the addresses of the
// interfaces that are up come next.
class PcAddress {
public:
    // Dotted text, empty when no address fits.
    static QString Choose(const QList<QHostAddress>& hostNameAddresses,
                          const QList<QHostAddress>& interfaceAddresses);
    // The same from the host name's lookup and the interfaces that are up.
    static QString Read();
};

} // namespace tess
