/*
 * Plays the command port on the loopback address for tests that share its event loop. Bytes read
 * from a connection are recorded first, then each one gets its own timer, which calls the test's
 * hook and writes the answer. Since all of it runs on events, a test must keep the loop turning,
 * which the waiting helper does.
 */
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
            ++connections_;
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray bytes = socket->readAll();
                received_ += bytes;
                if (silent)
                    return;
                // One read may carry several commands, and each gets its own answer.
                for (const char command : bytes) {
                    // The client may disconnect before the timer fires; the guarded pointer is
                    // then null and nothing is written.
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
            });
        }
    });
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < ms)
        QTest::qWait(10);
    // Checked once more, so a condition met during the last wait still counts.
    return done();
}

} // namespace tess::test
