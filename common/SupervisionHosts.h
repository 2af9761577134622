#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

// The supervision hosts of `[Frontal] SupervAllow` in Tessaline.ini: the IPv4 addresses the
// gateway takes supervision connections from, separated by commas, semicolons or blanks. The
// gateway reads the list and its configuration program writes it by these same rules, so that
// what the installer saves is what the gateway allows.
class SupervisionHosts {
public:
    static constexpr char Section[] = "Frontal";
    static constexpr char Key[] = "SupervAllow";
    // Missing or empty, the local host alone: a new site takes no command from another
    // computer until the installer names the supervision hosts.
    static constexpr char Default[] = "127.0.0.1";

    // The list in force for a value read: the value trimmed, or the default when it is blank.
    static QString Effective(const QString& value);
    // The addresses of a list. Entries that are not IPv4 addresses allow nobody; they are
    // added to `unreadable` when it is given.
    static QList<QHostAddress> Parse(const QString& text, QStringList* unreadable = nullptr);
};

} // namespace tess
