// The centralisation service's command port under a flood of connections it must refuse, while
// a controller sends its events: one simulated controller on a thread of its own sends frames
// one after the other (the next after the acknowledgement of the last) for a span without
// flood, then for the same span while processes of another account (nobody) connect to the
// command port and close again as fast as they can, and hold loopback socket entries meanwhile
// (20 000 connected pairs: 40 000 entries). Measured: the events acknowledged in each span and
// their ratio (goal: at least 0.8 of the quiet figure), root's "C" waits during the flood
// (asked every half second, each answer awaited up to 15 s), the connections the flood made and
// the refusal lines the log got for them.
//
// Its sibling floods the controller event port instead, from a stranger's address (127.0.0.9,
// the address of no controller), with connections it refuses at accept: the same controller's
// acknowledgements under that flood against the quiet figure of the same run (goal: at least
// 0.5), and the refusals counted.
//
// Runs as root (the flood plays another account). TESSALINE_BENCH_SPAN_S sets each span (12 s by
// default), TESSALINE_BENCH_HELD_PAIRS the pairs held (20 000), TESSALINE_BENCH_FLOOD_LOOPS the
// flooding processes (4).
#include "centralisation/LocalCommandPort.h"
#include "centralisation/TService_Tessaline.h"
#include "tests/simulators/GatewaySimulator.h"
#include "tests/support/DatabaseTemplates.h"
#include "tests/support/ForeignAccount.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchServiceSite.h"
#include "benchmarks/BenchServiceStart.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

using tess::bench::FrameOf;
using tess::bench::PrepareOrSkip;
using tess::bench::ServiceSite;
using tess::bench::StartOrSkip;
using tess::bench::WaitFor;
using tess::test::EventControllerSimulator;

int Setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

// Controller 1 on a thread of its own: its frames one after the other, each again after "BUSY",
// until told to stop; the acknowledgements counted as they come.
class ControllerThread : public QThread {
public:
    ControllerThread(quint16 port, std::atomic<qint64>& acknowledged, std::atomic<bool>& stop)
        : port_(port), acknowledged_(acknowledged), stop_(stop) {}
    bool failed = false;

protected:
    void run() override {
        EventControllerSimulator controller;
        if (!controller.ConnectTo(port_)) {
            failed = true;
            return;
        }
        QEventLoop loop;
        int next = 0;
        QByteArray frame;
        const auto sendNext = [&] {
            if (stop_) {
                loop.quit();
                return;
            }
            frame = FrameOf(1, next++ % 60000);
            controller.SendRaw(frame);
        };
        QObject::connect(&controller, &EventControllerSimulator::AnswerReceived, &controller,
                         [&](const EventControllerSimulator::Answer& answer) {
                             using Kind = EventControllerSimulator::Answer::Kind;
                             if (answer.kind == Kind::Busy) {
                                 QTimer::singleShot(5, &controller,
                                                    [&] { controller.SendRaw(frame); });
                             } else if (answer.kind == Kind::AckEven) {
                                 ++acknowledged_;
                                 sendNext();
                             }
                         });
        QObject::connect(&controller, &EventControllerSimulator::Disconnected, &loop, [&] {
            failed = true;
            loop.quit();
        });
        // A stop while a frame waits for its answer still ends the loop.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stop_)
                loop.quit();
        });
        watch.start(50);
        sendNext();
        loop.exec();
        controller.disconnect();
        controller.Disconnect();
    }

private:
    quint16 port_;
    std::atomic<qint64>& acknowledged_;
    std::atomic<bool>& stop_;
};

// Root's status query with plain calls: connect, "C", the 11 bytes; the wait in milliseconds,
// -1 when no answer came within 15 s.
double StatusWaitMs(quint16 port) {
    QElapsedTimer elapsed;
    elapsed.start();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{15, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    double waited = -1;
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
        send(fd, "C", 1, 0) == 1) {
        int got = 0;
        char answer[11];
        while (got < 11 && elapsed.elapsed() < 15000) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(15000 - elapsed.elapsed())) <= 0)
                break;
            const ssize_t n = recv(fd, answer + got, sizeof answer - got, 0);
            if (n <= 0)
                break;
            got += static_cast<int>(n);
        }
        if (got == 11)
            waited = elapsed.nsecsElapsed() / 1e6;
    }
    if (fd >= 0)
        close(fd);
    return waited;
}

// The events acknowledged while the event loop runs for `ms`.
qint64 AcknowledgedDuring(int ms, std::atomic<qint64>& acknowledged) {
    const qint64 before = acknowledged.load();
    QElapsedTimer span;
    span.start();
    WaitFor([&] { return span.elapsed() >= ms; }, ms + 1000);
    return acknowledged.load() - before;
}

void BM_CommandPortUnderRefusedFlood(benchmark::State& state) {
    if (!tess::test::ForeignAccount::CanSwitch()) {
        state.SkipWithError("the flood plays the account nobody: run as root");
        return;
    }
    const int spanMs = Setting("TESSALINE_BENCH_SPAN_S", 12) * 1000;
    const int heldPairs = Setting("TESSALINE_BENCH_HELD_PAIRS", 20000);
    const int loops = std::max(1, Setting("TESSALINE_BENCH_FLOOD_LOOPS", 4));
    for (auto _ : state) {
        ServiceSite site;
        if (!PrepareOrSkip(site, state))
            return;
        tess::TService_Tessaline service(site.Parameters());
        QStringList refusalLines;
        QObject::connect(&service.CommandPort(), &tess::LocalCommandPort::Refused, &service,
                         [&](const QString& line) {
                             if (line.startsWith(tess::LocalCommandPort::RefusalTitle))
                                 refusalLines << line;
                         });
        if (!StartOrSkip(service, state))
            return;
        tess::test::GatewaySimulator gateway;
        if (!gateway.Login(service.CommandPort().Port()) ||
            !WaitFor([&] { return service.CommandPort().GatewayConnection() != 0; }, 5000)) {
            state.SkipWithError("the gateway could not log in");
            return;
        }

        std::atomic<qint64> acknowledged{0};
        std::atomic<bool> stop{false};
        ControllerThread controller(service.ControllerServer().Port(), acknowledged, stop);
        controller.start();
        // The controller's first frames, then the quiet span.
        WaitFor([&] { return acknowledged.load() > 0; }, 10000);
        const qint64 quiet = AcknowledgedDuring(spanMs, acknowledged);

        tess::test::SocketHoard hoard(heldPairs);
        const int held = hoard.WaitHeld(120000);
        const quint16 port = service.CommandPort().Port();
        const qint64 refusalsBefore = service.CommandPort().Refusals().PortRefusals();
        tess::test::ForeignFlood flood(port, loops, 100000000, spanMs);
        // Root's status queries meanwhile, from a thread of their own.
        std::vector<double> waits;
        std::atomic<bool> asking{true};
        std::thread asker([&] {
            QElapsedTimer span;
            span.start();
            while (asking && span.elapsed() < spanMs) {
                waits.push_back(StatusWaitMs(port));
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
        const qint64 underFlood = AcknowledgedDuring(spanMs, acknowledged);
        asking = false;
        asker.join();
        const qint64 made = flood.Wait(10000);
        stop = true;
        controller.wait(10000);
        const qint64 refused = service.CommandPort().Refusals().PortRefusals() - refusalsBefore;
        service.ServiceStop();
        if (controller.failed) {
            state.SkipWithError("the controller lost its connection");
            return;
        }

        std::vector<double> answered;
        int unanswered = 0;
        for (double wait : waits) {
            if (wait < 0)
                ++unanswered;
            else
                answered.push_back(wait);
        }
        std::sort(answered.begin(), answered.end());
        state.counters["quiet_events"] = double(quiet);
        state.counters["flood_events"] = double(underFlood);
        state.counters["ratio_to_quiet"] = quiet ? double(underFlood) / double(quiet) : 0;
        state.counters["span_s"] = spanMs / 1000.0;
        state.counters["held_entries"] = 2.0 * held;
        state.counters["flood_connections"] = double(made);
        state.counters["refused"] = double(refused);
        state.counters["refusal_lines"] = double(refusalLines.size());
        state.counters["root_c_asked"] = double(waits.size());
        state.counters["root_c_unanswered"] = unanswered;
        state.counters["root_c_p50_ms"] = answered.empty() ? -1 : answered[answered.size() / 2];
        state.counters["root_c_max_ms"] = answered.empty() ? -1 : answered.back();
    }
}
BENCHMARK(BM_CommandPortUnderRefusedFlood)->Iterations(1)->Unit(benchmark::kSecond);

void BM_EventPortUnderRefusedFlood(benchmark::State& state) {
    const int spanMs = Setting("TESSALINE_BENCH_SPAN_S", 12) * 1000;
    const int loops = std::max(1, Setting("TESSALINE_BENCH_FLOOD_LOOPS", 4));
    for (auto _ : state) {
        ServiceSite site;
        if (!PrepareOrSkip(site, state))
            return;
        tess::TService_Tessaline service(site.Parameters());
        if (!StartOrSkip(service, state))
            return;
        std::atomic<qint64> acknowledged{0};
        std::atomic<bool> stop{false};
        ControllerThread controller(service.ControllerServer().Port(), acknowledged, stop);
        controller.start();
        WaitFor([&] { return acknowledged.load() > 0; }, 10000);
        const qint64 quiet = AcknowledgedDuring(spanMs, acknowledged);

        tess::RefusalCountLog& refusals = service.ControllerServer().Refusals();
        const qint64 refusedBefore = refusals.PortRefusals();
        tess::test::ForeignFlood flood(service.ControllerServer().Port(), loops, 100000000, spanMs,
                                       geteuid(), getegid(), "127.0.0.9");
        const qint64 underFlood = AcknowledgedDuring(spanMs, acknowledged);
        const qint64 made = flood.Wait(10000);
        stop = true;
        controller.wait(10000);
        const qint64 refused = refusals.PortRefusals() - refusedBefore;
        service.ServiceStop();
        if (controller.failed) {
            state.SkipWithError("the controller lost its connection");
            return;
        }
        state.counters["quiet_events"] = double(quiet);
        state.counters["flood_events"] = double(underFlood);
        state.counters["ratio_to_quiet"] = quiet ? double(underFlood) / double(quiet) : 0;
        state.counters["span_s"] = spanMs / 1000.0;
        state.counters["flood_connections"] = double(made);
        state.counters["refused"] = double(refused);
    }
}
BENCHMARK(BM_EventPortUnderRefusedFlood)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return tess::bench::RunServiceBenchmarks(argc, argv);
}
