#pragma once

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
};

} // namespace tess
