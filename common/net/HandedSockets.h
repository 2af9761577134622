#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>

#include <sys/types.h>

namespace tess {

// The listening sockets the service manager hands a program it starts through a `.socket` unit
// (socket activation): `LISTEN_PID` names the process they are for, `LISTEN_FDS` how many there
// are, from descriptor 3 on. Read once, the variables then removed from the environment so that
// a program started later does not take them for its own; each descriptor kept is closed at
// `exec`. A program takes the socket bound to the address and port it would listen on, and
// listens itself on those it was not handed (a run without the unit).
class HandedSockets {
public:
    static constexpr int FirstDescriptor = 3;

    // The sockets handed to this process (the environment read at the first call).
    static HandedSockets& OfThisProcess();
    // What `LISTEN_PID` and `LISTEN_FDS` say for the process `self`: the descriptors handed,
    // none when the variables are missing, malformed or for another process. Tests give their
    // own values.
    static QList<int> Descriptors(const QByteArray& listenPid, const QByteArray& listenFds,
                                  pid_t self);

    explicit HandedSockets(QList<int> descriptors = {});

    // The descriptor of the listening TCP socket bound to exactly `address`:`port`, now the
    // caller's; -1 when none was handed.
    int Take(const QHostAddress& address, quint16 port);
    // The listening TCP sockets handed and not taken, as "address:port".
    QStringList Left() const;

private:
    QList<int> descriptors_;
};

} // namespace tess
