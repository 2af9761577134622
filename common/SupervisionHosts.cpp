/*
 * Turns the configured text into IPv4 peers in two steps: Effective supplies the default and Parse
 * does not, so a blank text given straight to Parse yields no peer.
 */
#include "common/SupervisionHosts.h"

#include <QRegularExpression>

namespace tess {

QString SupervisionHosts::Effective(const QString& value) {
    const QString list = value.trimmed();
    return list.isEmpty() ? QString::fromLatin1(Default) : list;
}

QList<QHostAddress> SupervisionHosts::Parse(const QString& text, QStringList* unreadable) {
    QList<QHostAddress> peers;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        QHostAddress address;
        if (address.setAddress(entry) && address.protocol() == QAbstractSocket::IPv4Protocol)
            peers.append(address);
        else if (unreadable)
            unreadable->append(entry);
    }
    return peers;
}

} // namespace tess
