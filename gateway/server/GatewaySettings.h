#pragma once

#include "common/SupervisionHosts.h"

#include <QHostAddress>
#include <QList>
#include <QString>

namespace tess {

class IniFile;

// The gateway's settings in Tessaline.ini. Ports are kept as read, never cut to 16 bits: a
// value outside 0-65535 stays visible as what it is and is refused where it is used.
struct GatewaySettings {
    // [Frontal] SupervPort: the supervision server's port; 0 when missing or not a number.
    // Its text as read, so that the log can say why no server was opened.
    qint64 supervPort = 0;
    QString supervPortText;
    // [Frontal] SupervMesg: "0" turns the message boxes off.
    bool messages = true;
    // [Video] VideoPort and VideoIp: the video server; no link when either is unset.
    qint64 videoPort = 0;
    QString videoIp;
    // [Frontal] SupervAllow: the IPv4 addresses that may connect to the supervision server,
    // read by the rules of SupervisionHosts (missing or empty, the local host alone).
    QString supervAllow = QString::fromLatin1(SupervisionHosts::Default);
    QList<QHostAddress> allowedPeers{QHostAddress(QHostAddress::LocalHost)};

    // Reads the gateway's keys from a loaded settings file.
    static GatewaySettings Read(const IniFile& ini);
    // The integer a port text holds, 0 when it holds none.
    static qint64 PortValue(const QString& text);
    static bool IsUsablePort(qint64 port) { return port >= 0 && port <= 65535; }
    // Why SupervPort opens no supervision server (missing, 0, not a number, out of range);
    // empty when it names a port to listen on.
    QString SupervPortRefusal() const;
    // The addresses of an allow list; entries that are not IPv4 addresses allow nobody.
    static QList<QHostAddress> ParseAllowedPeers(const QString& text);

    bool HasVideoLink() const { return videoPort != 0 && !videoIp.isEmpty(); }
    // True when the list names the peer.
    bool AcceptsPeer(const QHostAddress& peer) const;
};

} // namespace tess
