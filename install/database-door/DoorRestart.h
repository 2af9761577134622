#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

// The door started again in place, its port never let go: the listening sockets it holds for
// its port (127.0.0.1 and its [::1] twin) are handed to the program started anew in the same
// process, as a service manager hands them (`LISTEN_FDS`, `LISTEN_PID` this process, from
// descriptor 3 on, `HandedSockets`), and the program (the file at its path now, a new build
// once installed) replaces the running one. The twin, bound and not listened on, is listened
// on first so that it is handed like the other (the new door resets its connections). Every
// other descriptor of the door is closed at the replacement; the engines it started go on
// serving their connections and the new door reaps them when they end.
class DoorRestart {
public:
    // The descriptors of this process bound to `port` on the IPv4 or IPv6 loopback address.
    static QList<int> HeldSockets(quint16 port);
    // Replaces this process by `program` with `arguments` (the program's own name first), the
    // sockets of `port` handed. Returns false (`error` says why, the door going on as it was)
    // when the program cannot be run or no socket is held; a replacement that fails past that
    // point ends the process.
    [[nodiscard]] static bool Replace(const QString& program, const QStringList& arguments,
                                      quint16 port, QString& error);
};

} // namespace tess
