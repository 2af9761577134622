#include "common/firebird/ClientConfiguration.h"

#include <QFile>

namespace tess {

std::optional<int> ClientConfiguration::ConnectionTimeout(const QString& root) {
    QFile file(root + QStringLiteral("/firebird.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<int> seconds;
    // "Name = value" a line, "#" to the end of a line a comment; the last setting counts.
    for (QByteArray line : file.readAll().split('\n')) {
        const int comment = line.indexOf('#');
        if (comment >= 0)
            line.truncate(comment);
        const int equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed().toLower() != "connectiontimeout")
            continue;
        bool number = false;
        const int value = line.mid(equals + 1).trimmed().toInt(&number);
        seconds = number && value > 0 ? std::optional<int>(value) : std::nullopt;
    }
    return seconds;
}

} // namespace tess
