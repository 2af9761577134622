/*
 * Picks one IPv4 address in dotted text from two lists, the host name's lookup first and the
 * running interfaces second. Read gathers both lists and Choose decides, so the choice can be made
 * on given lists without a network.
 */
#include "workstation/commands/PcAddress.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace tess {

namespace {

QString FirstUsable(const QList<QHostAddress>& addresses) {
    for (const QHostAddress& address : addresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() &&
            address != QHostAddress(QHostAddress::AnyIPv4))
            return address.toString();
    return {};
}

} // namespace

QString PcAddress::Choose(const QList<QHostAddress>& hostNameAddresses,
                          const QList<QHostAddress>& interfaceAddresses) {
    const QString fromName = FirstUsable(hostNameAddresses);
    return fromName.isEmpty() ? FirstUsable(interfaceAddresses) : fromName;
}

QString PcAddress::Read() {
    // This lookup blocks the calling thread until the resolver answers; a failed one counts as an
    // empty list.
    const QHostInfo host = QHostInfo::fromName(QHostInfo::localHostName());
    QList<QHostAddress> interfaces;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!i.flags().testFlag(QNetworkInterface::IsUp) ||
            i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : i.addressEntries())
            interfaces.append(entry.ip());
    }
    return Choose(host.error() == QHostInfo::NoError ? host.addresses() : QList<QHostAddress>(),
                  interfaces);
}

} // namespace tess
