#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

// The door started again in place, its port never let go: the sockets it holds for its port
// (127.0.0.1 listened on, and its [::1] twin) are handed to the program started anew in the
// same process, as a service manager hands them (`LISTEN_FDS`, `LISTEN_PID` this process, from
// descriptor 3 on, `HandedSockets`), and the program (the file at its path now, a new build
// once installed) replaces the running one. Only those sockets, each once: never a connection
// the door took (one waiting for its first bytes). The twin, bound and not listened on, is
// listened on last so that it is handed like the other (the new door resets its connections).
// Every other descriptor of the door is closed at the replacement; the engines it started go on
// serving their connections and the new door reaps them when they end. HUP, TERM and INT stay
// held across the replacement: the new door takes them once its handlers stand (`HoldSignals`).
class DoorRestart {
public:
    // The sockets of this process bound to `port` on the IPv4 or IPv6 loopback address that
    // listen or are not connected, one descriptor each.
    static QList<int> HeldSockets(quint16 port);
    // HUP, TERM and INT held (pending until let go) or let go, for the calling thread.
    static void HoldSignals(bool held);
    // Replaces this process by `program` with `arguments` (the program's own name first), the
    // sockets of `port` handed. Returns false (`error` says why, the door going on as it was)
    // when the program cannot be run or no socket is held; a replacement that fails past that
    // point ends the process. Every copy it made is closed when it returns.
    [[nodiscard]] static bool Replace(const QString& program, const QStringList& arguments,
                                      quint16 port, QString& error);
};

} // namespace tess
