#pragma once

#include "tests/simulators/LoopbackListener.h"

#include <QByteArray>
#include <QObject>

namespace tess::test {

// The video server that receives the gateway's alarm messages, on 127.0.0.1 (any free port):
// accepts connections, keeps what each one sent, can greet a connection with bytes of its own
// (the gateway must read and drop them), drops its connections, and stops and resumes
// listening on the same port.
class VideoServerSimulator : public QObject {
    Q_OBJECT
public:
    explicit VideoServerSimulator(QObject* parent = nullptr);

    quint16 Port() const { return listener_.Port(); }
    int Connections() const { return listener_.Connections(); }
    int OpenConnections() const { return listener_.OpenConnections(); }
    void DropConnections() { listener_.DropConnections(); }
    void StopListening() { listener_.StopListening(); }
    bool ListenAgain() { return listener_.ListenAgain(); }

    // Everything received, over every connection.
    const QByteArray& Received() const { return received_; }
    void ClearReceived() { received_.clear(); }
    // Bytes written to each new connection as soon as it is accepted.
    QByteArray greeting;

private:
    QByteArray received_;
    LoopbackListener listener_;
};

} // namespace tess::test
