#pragma once

#include <QString>

namespace tess {

// The port inside the machine setting `DatabaseLocal`, the server prefix "host/port:" put in
// front of every database path. Without a "/" the prefix names no server (empty: the embedded
// engine; "host:": the server's own default port), and no port can be put into it.
class DatabaseLocationPort {
public:
    // The characters between the first "/" and the last character ("host/3050:" gives "3050");
    // empty without a "/".
    static QString PortText(const QString& location);

    // The prefix with another port, or the reason it is left as it was: a prefix without "/",
    // or a port that is empty or outside 1-65535, would break the database link of every
    // program of the machine.
    struct Change {
        QString value;
        QString refusal; // empty when accepted
        bool Accepted() const { return refusal.isEmpty(); }
    };
    static Change WithPort(const QString& location, const QString& port);
};

} // namespace tess
