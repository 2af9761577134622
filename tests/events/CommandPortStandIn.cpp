#include "tests/events/CommandPortStandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace tess::test {

CommandPortStandIn::CommandPortStandIn() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray bytes = socket->readAll();
                received_ += bytes;
                if (silent)
                    return;
                for (const char command : bytes) {
                    QPointer<QTcpSocket> target(socket);
                    QTimer::singleShot(answerDelayMs, this, [this, target, command] {
                        if (!target)
                            return;
                        if (beforeAnswer)
                            beforeAnswer(command);
                        target->write(command == 'C' ? status : QByteArray(1, command));
                    });
                }
            });
        }
    });
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

} // namespace tess::test
