/*
 * Answers command bytes over loopback sockets so that a test can delay, split or withhold the
 * replies. Accepted records what each socket sends and passes the bytes of ordinary connections to
 * Answer, which sets one timer per byte. PushToGateway writes the other way, on the connection
 * that last logged in. All of it runs on the event loop, so a waiting test has to pump it, as
 * WaitUntil does.
 */
#include "tests/simulators/CommandPortStandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace tess::test {

CommandPortStandIn::CommandPortStandIn()
    : listener_([this](QTcpSocket* socket) { Accepted(socket); }) {}

void CommandPortStandIn::Accepted(QTcpSocket* socket) {
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QByteArray bytes = socket->readAll();
        received_ += bytes;
        // The service's rule: a read holding the login marks the gateway's connection, and
        // nothing that connection sends is a command.
        if (bytes.contains(GatewayLogin)) {
            ++gatewayLogins_;
            gateway_ = socket;
        }
        if (gateway_ == socket || silent)
            return;
        Answer(socket, bytes);
    });
}

void CommandPortStandIn::Answer(QTcpSocket* socket, const QByteArray& bytes) {
    for (const char command : bytes) {
        // The socket may be deleted before the timer fires; the guarded pointer then reads null
        // and the answer is dropped.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(answerDelayMs, this, [this, target, command] {
            if (!target)
                return;
            if (beforeAnswer)
                beforeAnswer(command);
            const QByteArray answer = command == 'C' ? status : QByteArray(1, command);
            // With splitAt 4 the default 11-byte status goes out as 4 bytes and then 7; at 0, or
            // at 11 and above, it goes whole.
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
    listener_.DropConnections();
    gateway_.clear();
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents alone leaves deleteLater deletions pending, so they are delivered here
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return done();
}

} // namespace tess::test
