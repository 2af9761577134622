#include "common/firebird/ClientConfiguration.h"

#include "common/platform/LinkSafeFolder.h"

namespace tess {

namespace {

// A configuration file is a few kilobytes.
constexpr qint64 MaximumBytes = 1 << 20;

} // namespace

QList<QByteArray> ClientConfiguration::Values(const QString& root, const QByteArray& name) {
    // Read through the gate: a named pipe or a device in its place is refused, not waited on.
    const std::optional<QByteArray> text =
        LinkSafeFolder(root).Read(QByteArrayLiteral("firebird.conf"), MaximumBytes);
    QList<QByteArray> values;
    if (!text)
        return values;
    // "Name = value" a line, "#" to the end of a line a comment.
    for (QByteArray line : text->split('\n')) {
        const int comment = line.indexOf('#');
        if (comment >= 0)
            line.truncate(comment);
        const int equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed().toLower() != name.toLower())
            continue;
        values << line.mid(equals + 1).trimmed();
    }
    return values;
}

std::optional<QByteArray> ClientConfiguration::Value(const QString& root, const QByteArray& name) {
    const QList<QByteArray> values = Values(root, name);
    return values.isEmpty() ? std::nullopt : std::optional<QByteArray>(values.last());
}

std::optional<int> ClientConfiguration::ConnectionTimeout(const QString& root) {
    const std::optional<QByteArray> text = Value(root, QByteArrayLiteral("ConnectionTimeout"));
    if (!text)
        return std::nullopt;
    bool number = false;
    const int value = text->toInt(&number);
    return number && value > 0 ? std::optional<int>(value) : std::nullopt;
}

bool ClientConfiguration::OffersOnlySafeLogin(const QString& root, QString* reason) {
    const auto say = [reason](const char* text) {
        if (reason)
            *reason = QString::fromLatin1(text);
        return false;
    };
    // The client's defaults offer the legacy method and talk in clear to a server that
    // does not ask for more: both settings must be there.
    const std::optional<QByteArray> methods = Value(root, QByteArrayLiteral("AuthClient"));
    if (!methods || methods->isEmpty())
        return say("AuthClient not set: the client's default offers Legacy_Auth");
    for (const QByteArray& method : methods->split(','))
        if (method.trimmed().toLower() == "legacy_auth")
            return say("AuthClient offers Legacy_Auth");
    const std::optional<QByteArray> crypt = Value(root, QByteArrayLiteral("WireCrypt"));
    if (!crypt || crypt->toLower() != "required")
        return say("WireCrypt is not Required");
    return true;
}

bool ClientConfiguration::KeepsPathsOffTheNetwork(const QString& root, QString* reason) {
    const auto say = [reason](const char* text) {
        if (reason)
            *reason = QString::fromLatin1(text);
        return false;
    };
    const QList<QByteArray> lists = Values(root, QByteArrayLiteral("Providers"));
    if (lists.isEmpty())
        return say("Providers not set: the client's default list ends on Loopback");
    // Every line is looked at, whichever one the client keeps; a plugin list is separated by
    // commas, semicolons or blanks.
    for (const QByteArray& list : lists) {
        const QList<QByteArray> names =
            QByteArray(list).replace(',', ' ').replace(';', ' ').replace('\t', ' ').split(' ');
        for (const QByteArray& provider : names)
            if (provider.trimmed().toLower() == "loopback")
                return say("Providers names Loopback");
        if (list.trimmed().isEmpty())
            return say("Providers is empty");
    }
    return true;
}

} // namespace tess
