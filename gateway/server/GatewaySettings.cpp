/*
 * Turns the gateway's ini keys into typed settings, then answers two questions from them: why the
 * supervision port opens no server, and whether a peer may connect. Read keeps the port's text
 * beside its number because PortValue gives 0 both for a written 0 and for text that is no number,
 * and only the text lets SupervPortRefusal tell them apart. AcceptsPeer uses the address list that
 * Read parsed, so a connection does not parse the text again.
 */
#include "gateway/server/GatewaySettings.h"

#include "common/SupervisionHosts.h"
#include "common/net/PeerAddress.h"
#include "common/platform/IniFile.h"
#include "common/texts/TextTranslation.h"

namespace tess {

GatewaySettings GatewaySettings::Read(const IniFile& ini) {
    GatewaySettings settings;
    settings.supervPortText = ini.ReadString("Frontal", "SupervPort");
    settings.supervPort = PortValue(settings.supervPortText);
    settings.videoPort = PortValue(ini.ReadString("Video", "VideoPort"));
    settings.messages = ini.ReadString("Frontal", "SupervMesg") != QLatin1String("0");
    settings.videoIp = ini.ReadString("Video", "VideoIp");
    settings.supervAllow = SupervisionHosts::Effective(
        ini.ReadString(SupervisionHosts::Section, SupervisionHosts::Key));
    settings.allowedPeers = ParseAllowedPeers(settings.supervAllow);
    return settings;
}

qint64 GatewaySettings::PortValue(const QString& text) {
    bool ok = false;
    // Parsed as 64 bits, so "70000" stays 70000 and fails IsUsablePort, where a cast to 16 bits
    // would give 4464.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString GatewaySettings::SupervPortRefusal() const {
    const QString text = supervPortText.trimmed();
    if (text.isEmpty())
        return TextTranslation::Localised(QStringLiteral("SupervPort absent"));
    bool number = false;
    text.toLongLong(&number);
    if (!number)
        return TextTranslation::Localised(
                   QStringLiteral("SupervPort n'est pas un numéro de port : %1"))
            .arg(text);
    if (supervPort == 0)
        return TextTranslation::Localised(QStringLiteral("SupervPort à 0"));
    // Only a text that parsed to a non-zero number gets this far, so "-1" is told as out of range.
    if (!IsUsablePort(supervPort))
        return TextTranslation::Localised(QStringLiteral("port hors limites"));
    return QString();
}

QList<QHostAddress> GatewaySettings::ParseAllowedPeers(const QString& text) {
    return SupervisionHosts::Parse(text);
}

bool GatewaySettings::AcceptsPeer(const QHostAddress& peer) const {
    // The server is dual-stack: a mapped form is compared as the IPv4 address it carries, and
    // the IPv6 loopback (a client given `localhost`) as the local host it is.
    QHostAddress seen = PeerAddress::Plain(peer);
    if (seen == QHostAddress(QHostAddress::LocalHostIPv6))
        seen = QHostAddress(QHostAddress::LocalHost);
    for (const QHostAddress& allowed : allowedPeers)
        if (allowed.isEqual(seen, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return false;
}

} // namespace tess
