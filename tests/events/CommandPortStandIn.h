#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace tess::test {

// The centralisation service's command port on 127.0.0.1 (any free port): records every
// command byte and answers as the service does, "C" with the 11-byte status block, any other
// command with its echo; it may answer late or not at all.
class CommandPortStandIn : public QObject {
    Q_OBJECT
public:
    CommandPortStandIn();

    quint16 Port() const { return server_.serverPort(); }
    QByteArray Received() const { return received_; }
    // Connections accepted so far.
    int Connections() const { return connections_; }

    QByteArray status = QByteArray("C") + QByteArray(10, 'N');
    int answerDelayMs = 0;
    bool silent = false;
    // When above 0, the status block goes out in two pieces, the first of `splitAt` bytes, the
    // second `splitDelayMs` later, as TCP may deliver it.
    int splitAt = 0;
    int splitDelayMs = 0;
    // Called with each command just before its answer goes out.
    std::function<void(char)> beforeAnswer;

private:
    QTcpServer server_;
    QByteArray received_;
    int connections_ = 0;
};

// Pumps the event loop until `done` holds or `ms` pass; the result of `done`.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000);

} // namespace tess::test
