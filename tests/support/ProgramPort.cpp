/*
 * Picks a random port below the kernel's ephemeral range and tries it by listening on it for a
 * moment. The probe is closed before the port is returned, so the port is free but not reserved.
 */
#include "tests/support/ProgramPort.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

namespace tess::test {

namespace {

// The lowest ephemeral port (net.ipv4.ip_local_port_range), 32768 when it cannot be read.
quint16 LowestEphemeralPort() {
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool number = false;
        // The file holds two numbers: `32768 60999` gives 32768. The bound of 2048 keeps the range
        // drawn from below from being empty.
        const int low =
            QString::fromLatin1(range.readAll()).simplified().section(' ', 0, 0).toInt(&number);
        if (number && low > 2048)
            return static_cast<quint16>(low);
    }
    return 32768;
}

bool FreeOnEveryAddress(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, port);
}

} // namespace

quint16 ProgramPort() {
    const quint16 high = LowestEphemeralPort() - 1;
    // A lowest ephemeral port of 32768 gives 12000 to 32767; one of 10000 gives 1025 to 9999.
    // `bounded` leaves its upper end out, hence the + 1.
    const quint16 low = high > 12000 ? 12000 : 1025;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(low, high + 1));
        if (FreeOnEveryAddress(port))
            return port;
    }
    // Every one tried was taken: the system's choice, as before.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace tess::test
