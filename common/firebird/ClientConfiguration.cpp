#include "common/firebird/ClientConfiguration.h"

#include "common/platform/LinkSafeFolder.h"

namespace tess {

namespace {

// A configuration file is a few kilobytes.
constexpr qint64 MaximumBytes = 1 << 20;

} // namespace

std::optional<int> ClientConfiguration::ConnectionTimeout(const QString& root) {
    // Read through the gate: a named pipe or a device in its place is refused, not waited on.
    const std::optional<QByteArray> text =
        LinkSafeFolder(root).Read(QByteArrayLiteral("firebird.conf"), MaximumBytes);
    if (!text)
        return std::nullopt;
    std::optional<int> seconds;
    // "Name = value" a line, "#" to the end of a line a comment; the last setting counts.
    for (QByteArray line : text->split('\n')) {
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
