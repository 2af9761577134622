#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tess {

// What the Firebird client takes from the configuration root named by FIREBIRD
// (`<root>/firebird.conf`).
class ClientConfiguration {
public:
    // `ConnectionTimeout` in seconds when the file sets it to more than 0; none when the file
    // cannot be read or leaves it out (the client then waits its default, 180 s, for a server
    // that takes the connection and does not answer).
    static std::optional<int> ConnectionTimeout(const QString& root);
    // True when a server's login offers no secret a stand-in on the server's port could use:
    // `AuthClient` set and without `Legacy_Auth` (whose answer is a hash of the password's
    // first 8 characters), `WireCrypt = Required`. Else false, with the reason.
    static bool OffersOnlySafeLogin(const QString& root, QString* reason = nullptr);
    // True when a path without a server stays with the embedded engine: `Providers` is set and
    // names no `Loopback` on any of its lines. Else false, with the reason: left out, the
    // client's default list ends on Loopback, which sends a path the engine cannot open (a
    // missing file, one this account may not read), the login and the attachment to whatever
    // listens on localhost's Firebird port.
    static bool KeepsPathsOffTheNetwork(const QString& root, QString* reason = nullptr);
    // A setting's value as written (the last one counts); none when left out or unreadable.
    static std::optional<QByteArray> Value(const QString& root, const QByteArray& name);
    // Every value the setting is given, in the file's order; none when left out or unreadable.
    static QList<QByteArray> Values(const QString& root, const QByteArray& name);
};

} // namespace tess
