#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace tess {

// Starts one engine of the instance for one connection, as the door's own account: the
// engine program (Firebird's server in its per-connection mode) with the connection as its
// standard input, its standard output and error on the instance's log (the engine writes to
// its standard output at its end, which must never reach the client), in a session of its
// own, umask 0077, in the lock folder (its working folder tells the door which lock folder the
// engine works on: `InstanceEngines`), with an environment of its own alone: FIREBIRD the
// instance's configuration root (the engine reads its server mode from there before any switch),
// FIREBIRD_LOCK and FIREBIRD_TMP the lock folder. Every other descriptor of the door is closed
// in the engine, and the signals the door handles are back to their defaults. Its stack may grow
// to `StackBytes` (less when the account's hard limit is lower): the engine walks a statement's
// expressions recursively, and a long sum or deeply nested calls within the statement's length
// limit overflow the system's usual 8 MB, ending the engine on a fault.
class EngineLauncher {
public:
    static constexpr unsigned long long StackBytes = 256ULL * 1024 * 1024;

    EngineLauncher(QString engine, QString instanceRoot, QString lockFolder);

    // The engine's process id, -1 when it could not be started (`error` says why).
    pid_t Start(int connection, int log, QString& error) const;

private:
    QByteArray engine_;
    QByteArray lockFolder_;
    QList<QByteArray> environment_;
};

} // namespace tess
