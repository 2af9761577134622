/*
 * Reads and replaces the port in a server prefix by text positions around the first "/", touching
 * no stored setting itself. A replacement gives either a complete new prefix or a refusal text, so
 * callers use the value after checking Accepted().
 */
#include "gateway/config/DatabaseLocationPort.h"

namespace tess {

QString DatabaseLocationPort::PortText(const QString& location) {
    const qsizetype slash = location.indexOf('/');
    if (slash < 0)
        return QString();
    // The last character is dropped without being looked at; "host/" would give a length of -1,
    // raised to 0.
    return location.mid(slash + 1, qMax<qsizetype>(0, location.size() - slash - 2));
}

DatabaseLocationPort::Change DatabaseLocationPort::WithPort(const QString& location,
                                                            const QString& port) {
    Change change;
    const qsizetype slash = location.indexOf('/');
    if (slash < 0) {
        change.refusal = QStringLiteral("La valeur DatabaseLocal « %1 » ne nomme aucun serveur "
                                        "de base de données (hôte/port:) : elle n'est pas "
                                        "modifiée.")
                             .arg(location);
        return change;
    }
    if (port.isEmpty()) {
        change.refusal = QStringLiteral("Le port de la base de données est vide : la valeur "
                                        "DatabaseLocal n'est pas modifiée.");
        return change;
    }
    bool digitsOnly = port.size() <= 5;
    for (const QChar c : port)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // Text that is too long or not all digits counts as 0 and is refused; "65536" converts but
    // fails the upper bound.
    const int value = digitsOnly ? port.toInt() : 0;
    if (value < 1 || value > 65535) {
        change.refusal = QStringLiteral("Le port de la base de données %1 n'est pas compris "
                                        "entre 1 et 65535 : la valeur DatabaseLocal n'est pas "
                                        "modifiée.")
                             .arg(port);
        return change;
    }
    // "host/3050:" with port 3051 becomes "host/3051:".
    change.value = location.left(slash + 1) + port + QLatin1Char(':');
    return change;
}

} // namespace tess
