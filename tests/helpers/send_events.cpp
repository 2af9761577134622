// Door controllers sending events to a running service, for trying an installed service by hand
// and for the shell tests: controller n connects from 127.0.0.n (the address its IDENTIFICATION
// row names), sends its events one by one, each again (the same bytes) after a "BUSY" or a lost
// connection, and waits for each acknowledgement. Prints "acknowledged <count> of <total>"; exit
// 0 when every event was acknowledged. With SEND_EVENTS_TRACE set, each acknowledgement also
// prints "ack <milliseconds since the epoch>" as it comes, for the benchmarks' rates and stops.
// Usage: send_events <port> <controllers> <events per controller> <site code>
#include "tests/simulators/EventControllerSimulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(
            stderr,
            "Usage: send_events <port> <controllers> <events per controller> <site code>\n");
        return 2;
    }
    const quint16 port = quint16(QByteArray(argv[1]).toUInt());
    const int controllers = QByteArray(argv[2]).toInt();
    const int events = QByteArray(argv[3]).toInt();
    const qint32 siteCode = QByteArray(argv[4]).toInt();
    using tess::test::EventControllerSimulator;
    std::vector<std::unique_ptr<EventControllerSimulator>> sockets(controllers);
    std::vector<int> next(controllers, 0);
    std::vector<QByteArray> current(controllers);
    const bool trace = qEnvironmentVariableIsSet("SEND_EVENTS_TRACE");
    int acknowledged = 0;
    int attempts = 0;
    // Round after round, each controller's next event; a controller whose connection was
    // refused or lost connects again on the next round.
    while (acknowledged < controllers * events && attempts < controllers * events * 20) {
        for (int n = 1; n <= controllers; ++n) {
            if (next[n - 1] >= events)
                continue;
            ++attempts;
            auto& controller = sockets[n - 1];
            if (!controller || !controller->IsConnected()) {
                controller = std::make_unique<EventControllerSimulator>();
                controller->SetLocalAddress(QHostAddress(QStringLiteral("127.0.0.%1").arg(n)));
                controller->SetBusyRetry(200, 50);
                if (!controller->ConnectTo(port)) {
                    QThread::msleep(200);
                    continue;
                }
            }
            // An event keeps its bytes until it is acknowledged, as a controller keeps it in
            // its memory: the same frame goes again after a lost connection, its time included.
            QByteArray& frame = current[n - 1];
            if (frame.isEmpty()) {
                EventControllerSimulator::EventFields fields;
                fields.when = QDateTime::currentDateTime();
                fields.siteCode = siteCode;
                fields.controller = n;
                fields.eventClass = 1;
                fields.action = 10;
                fields.object2 = 5;
                fields.counter = quint16(next[n - 1] + 1);
                frame = EventControllerSimulator::ShortFrame(fields);
            }
            controller->SendEvent(frame);
            if (controller->WaitForAcknowledgement(15000)) {
                frame.clear();
                ++next[n - 1];
                ++acknowledged;
                if (trace) {
                    std::printf("ack %lld\n", QDateTime::currentMSecsSinceEpoch());
                    std::fflush(stdout);
                }
            } else {
                controller->Disconnect();
            }
        }
    }
    std::printf("acknowledged %d of %d\n", acknowledged, controllers * events);
    return acknowledged == controllers * events ? 0 : 1;
}
