#include "tests/simulators/CommandPortStandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace tess::test {

CommandPortStandIn::CommandPortStandIn() {
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            sockets_.append(socket);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray bytes = socket->readAll();
                received_ += bytes;
                // The service's rule: a read holding the login marks the gateway's connection,
                // and nothing that connection sends is a command.
                if (bytes.contains(GatewayLogin)) {
                    ++gatewayLogins_;
                    gateway_ = socket;
                }
                if (gateway_ == socket || silent)
                    return;
                Answer(socket, bytes);
            });
        }
    });
}

void CommandPortStandIn::Answer(QTcpSocket* socket, const QByteArray& bytes) {
    for (const char command : bytes) {
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(answerDelayMs, this, [this, target, command] {
            if (!target)
                return;
            if (beforeAnswer)
                beforeAnswer(command);
            const QByteArray answer = command == 'C' ? status : QByteArray(1, command);
            if (command != 'C' || splitAt <= 0 || splitAt >= answer.size()) {
                target->write(answer);
                return;
            }
            target->write(answer.left(splitAt));
            target->flush();
            const QByteArray rest = answer.mid(splitAt);
            QTimer::singleShot(splitDelayMs, this, [target, rest] {
                if (target)
                    target->write(rest);
            });
        });
    }
}

bool CommandPortStandIn::PushToGateway(const QByteArray& bytes) {
    if (!gateway_ || gateway_->state() != QAbstractSocket::ConnectedState)
        return false;
    gateway_->write(bytes);
    gateway_->flush();
    return true;
}

void CommandPortStandIn::DropConnections() {
    for (const QPointer<QTcpSocket>& socket : sockets_)
        if (socket)
            socket->abort();
    sockets_.clear();
    gateway_.clear();
}

bool CommandPortStandIn::ListenAgain() {
    return server_.isListening() || server_.listen(QHostAddress::LocalHost, port_);
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return done();
}

} // namespace tess::test
