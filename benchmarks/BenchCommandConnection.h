#pragma once

// A connection of the workstation to the service's command port: a command and its answer.

#include "benchmarks/BenchServiceSite.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

namespace tess::bench {

class CommandConnection {
public:
    explicit CommandConnection(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        socket_.waitForConnected(3000);
    }
    // Sends the command and waits up to `ms` for `expected` bytes of answer.
    QByteArray Ask(const QByteArray& command, int expected, int ms) {
        QByteArray answer;
        socket_.write(command);
        WaitFor(
            [&] {
                answer += socket_.readAll();
                return answer.size() >= expected;
            },
            ms);
        return answer;
    }

private:
    QTcpSocket socket_;
};

} // namespace tess::bench
