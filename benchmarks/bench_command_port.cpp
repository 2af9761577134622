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
// A third keeps the port under reloads: ten controllers that reconnect as the controllers do
// (after a lost connection, and after an answer that does not come within their answer time)
// deliver for a span while nothing happens, then for the same span while the workstation asks
// "R" every half second (the service's own restart delay, 1 s). Measured: the events acknowledged
// in each span (in all, the fewest of one controller, and how many controllers delivered), the
// rows stored, their ratio to the quiet span, the share of "C" answers (asked every 100 ms) that
// said the controller server closed, the controllers' answer times that ran out, and the start
// sequences the reloads made.
//
// Runs as root (the flood plays another account, nobody); under another account the command
// port's flood is that account's own, refused through the port's account seam, without root's
// "C". TESSALINE_BENCH_SPAN_S sets each span (12 s by
// default; the reloads' 30 s), TESSALINE_BENCH_HELD_PAIRS the pairs held (20 000),
// TESSALINE_BENCH_FLOOD_LOOPS the flooding processes (4).
#include "centralisation/LocalCommandPort.h"
#include "centralisation/TService_Tessaline.h"
#include "tests/simulators/GatewaySimulator.h"
#include "tests/support/DatabaseTemplates.h"
#include "tests/support/ForeignAccount.h"

#include "benchmarks/BenchCommandConnection.h"
#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchServiceSite.h"
#include "benchmarks/BenchServiceStart.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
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

using tess::bench::CommandConnection;
using tess::bench::FrameOf;
using tess::bench::PrepareOrSkip;
using tess::bench::ServiceSite;
using tess::bench::Setting;
using tess::bench::StartOrSkip;
using tess::bench::WaitFor;
using tess::test::EventControllerSimulator;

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
    // As root the flood is the account nobody's, refused by the port's own rule. Otherwise it is
    // this account's, refused through the port's seam (every account refused once the gateway
    // is in, the kernel still asked for each peer's account): root's "C" is then not asked.
    const bool foreign = tess::test::ForeignAccount::CanSwitch();
    const uid_t floodUid = foreign ? tess::test::ForeignAccount::NobodyUid : ::getuid();
    const gid_t floodGid = foreign ? tess::test::ForeignAccount::NogroupGid : ::getgid();
    const int spanMs = Setting("TESSALINE_BENCH_SPAN_S", 12) * 1000;
    const int heldPairs = Setting("TESSALINE_BENCH_HELD_PAIRS", 20000);
    const int loops = std::max(1, Setting("TESSALINE_BENCH_FLOOD_LOOPS", 4));
    for (auto _ : state) {
        ServiceSite site;
        if (!PrepareOrSkip(site, state))
            return;
        // Before the service: its destruction writes the last refusal line.
        QStringList refusalLines;
        tess::TService_Tessaline service(site.Parameters());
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

        tess::test::SocketHoard hoard(heldPairs, floodUid, floodGid);
        const int held = hoard.WaitHeld(120000);
        const quint16 port = service.CommandPort().Port();
        if (!foreign)
            service.CommandPort().SetAccountCheck({}, [](uint) { return false; });
        const qint64 refusalsBefore = service.CommandPort().Refusals().PortRefusals();
        tess::test::ForeignFlood flood(port, loops, 100000000, spanMs, floodUid, floodGid);
        // Root's status queries meanwhile, from a thread of their own.
        std::vector<double> waits;
        std::atomic<bool> asking{true};
        std::thread asker([&] {
            QElapsedTimer span;
            span.start();
            while (foreign && asking && span.elapsed() < spanMs) {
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
        state.counters["flood_of_nobody"] = foreign ? 1 : 0;
        state.counters["flood_per_s"] = double(made) * 1000.0 / spanMs;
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

// The ten controllers of the site on a thread of their own, from 127.0.0.1: each sends its frames
// one after the other, again after "BUSY", after `answerMs` without an answer and on a new
// connection after a lost one (20 ms later), until told to stop.
class ReconnectingControllers : public QThread {
public:
    ReconnectingControllers(quint16 port, int answerMs, std::atomic<qint64>& acknowledged,
                            std::atomic<qint64>& unanswered, std::atomic<bool>& stop)
        : port_(port), answerMs_(answerMs), acknowledged_(acknowledged), unanswered_(unanswered),
          stop_(stop) {}

protected:
    struct Controller {
        int n = 0;
        int next = 0;
        std::unique_ptr<EventControllerSimulator> socket;
        std::unique_ptr<QTimer> answer;
    };

    void run() override {
        QEventLoop loop;
        std::vector<Controller> controllers(tess::bench::Controllers);
        for (int i = 0; i < tess::bench::Controllers; ++i) {
            Controller& controller = controllers[static_cast<size_t>(i)];
            controller.n = i + 1;
            controller.answer = std::make_unique<QTimer>();
            controller.answer->setSingleShot(true);
            QObject::connect(controller.answer.get(), &QTimer::timeout, controller.answer.get(),
                             [this, &controller] {
                                 ++unanswered_;
                                 Send(controller);
                             });
            Connect(controller);
        }
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stop_)
                loop.quit();
        });
        watch.start(50);
        loop.exec();
        for (Controller& controller : controllers) {
            controller.answer->stop();
            if (controller.socket)
                controller.socket->disconnect();
        }
    }

private:
    void Connect(Controller& controller) {
        if (stop_)
            return;
        controller.answer->stop();
        if (controller.socket)
            controller.socket.release()->deleteLater();
        controller.socket = std::make_unique<EventControllerSimulator>();
        EventControllerSimulator* socket = controller.socket.get();
        QObject::connect(socket, &EventControllerSimulator::AnswerReceived, socket,
                         [this, &controller](const EventControllerSimulator::Answer& answer) {
                             using Kind = EventControllerSimulator::Answer::Kind;
                             if (answer.kind == Kind::Busy) {
                                 controller.answer->stop();
                                 QTimer::singleShot(5, controller.answer.get(),
                                                    [this, &controller] { Send(controller); });
                             } else if (answer.kind == Kind::AckEven) {
                                 controller.answer->stop();
                                 ++acknowledged_;
                                 ++each_[static_cast<size_t>(controller.n - 1)];
                                 ++controller.next;
                                 Send(controller);
                             }
                         });
        QObject::connect(socket, &EventControllerSimulator::Disconnected, socket,
                         [this, &controller, socket] {
                             if (socket != controller.socket.get())
                                 return;
                             controller.answer->stop();
                             QTimer::singleShot(20, controller.answer.get(),
                                                [this, &controller] { Connect(controller); });
                         });
        if (!socket->ConnectTo(port_, QHostAddress(QHostAddress::LocalHost), 1000)) {
            QTimer::singleShot(20, controller.answer.get(),
                               [this, &controller] { Connect(controller); });
            return;
        }
        Send(controller);
    }

    void Send(Controller& controller) {
        if (stop_ || !controller.socket || !controller.socket->IsConnected())
            return;
        controller.socket->SendRaw(FrameOf(controller.n, controller.next % 60000));
        controller.answer->start(answerMs_);
    }

    quint16 port_;
    int answerMs_;
    std::atomic<qint64>& acknowledged_;
    std::atomic<qint64>& unanswered_;

public:
    // Each controller's acknowledgements.
    std::array<std::atomic<qint64>, tess::bench::Controllers> each_{};

private:
    std::atomic<bool>& stop_;
};

// Asks "C" on one connection every 100 ms and "R" on another every 500 ms (when `reload`) while
// the event loop runs for `ms`; the share of status blocks that said the controller server
// closed.
double ClosedShareDuring(int ms, quint16 commandPort, bool reload, int& reloads) {
    CommandConnection status(commandPort);
    CommandConnection command(commandPort);
    int samples = 0;
    int closed = 0;
    QElapsedTimer span;
    span.start();
    qint64 nextStatus = 0;
    qint64 nextReload = 0;
    while (span.elapsed() < ms) {
        if (reload && span.elapsed() >= nextReload) {
            command.Ask("R", 1, 400);
            ++reloads;
            nextReload += 500;
        }
        if (span.elapsed() >= nextStatus) {
            const QByteArray block = status.Ask("C", 11, 400);
            ++samples;
            closed += block.size() == 11 && block.at(0) == 'C' ? 0 : 1;
            nextStatus += 100;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return samples ? double(closed) / samples : 0;
}

void BM_EventPortUnderRepeatedReload(benchmark::State& state) {
    const int spanMs = Setting("TESSALINE_BENCH_SPAN_S", 30) * 1000;
    // The controllers' own answer time: a frame left unanswered is sent again after it.
    const int answerMs = 10000;
    for (auto _ : state) {
        ServiceSite site;
        if (!PrepareOrSkip(site, state))
            return;
        tess::ServiceParameters parameters = site.Parameters();
        // The service's own pace of a start sequence asked for.
        parameters.restartDelayMs = tess::ServiceParameters().restartDelayMs;
        tess::TService_Tessaline service(parameters);
        int sequences = 0;
        QObject::connect(&service, &tess::TService_Tessaline::StartSequenceEnded, &service,
                         [&sequences](bool) { ++sequences; });
        if (!StartOrSkip(service, state))
            return;
        const quint16 port = service.ControllerServer().Port();
        std::atomic<qint64> acknowledged{0};
        std::atomic<qint64> unanswered{0};
        std::atomic<bool> stop{false};
        ReconnectingControllers controllers(port, answerMs, acknowledged, unanswered, stop);
        controllers.start();
        WaitFor([&] { return acknowledged.load() >= tess::bench::Controllers; }, 10000);

        // The controllers' rows stored: an acknowledged event must have its row.
        const auto stored = [&site] {
            return site.Site()
                .Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT > 0")
                .toLongLong();
        };
        // The fewest acknowledgements of one controller since `from`, and how many delivered.
        const auto fewest = [&controllers](const std::vector<qint64>& from, int& delivering) {
            qint64 least = -1;
            delivering = 0;
            for (size_t i = 0; i < from.size(); ++i) {
                const qint64 got = controllers.each_[i].load() - from[i];
                delivering += got > 0 ? 1 : 0;
                least = least < 0 ? got : std::min(least, got);
            }
            return least;
        };
        const auto snapshot = [&controllers] {
            std::vector<qint64> taken;
            for (const auto& count : controllers.each_)
                taken.push_back(count.load());
            return taken;
        };
        int reloads = 0;
        std::vector<qint64> eachBefore = snapshot();
        qint64 storedBefore = stored();
        qint64 before = acknowledged.load();
        const qint64 unansweredBefore = unanswered.load();
        const double quietClosed =
            ClosedShareDuring(spanMs, service.CommandPort().Port(), false, reloads);
        const qint64 quiet = acknowledged.load() - before;
        const qint64 quietUnanswered = unanswered.load() - unansweredBefore;
        int quietDelivering = 0;
        const qint64 quietFewest = fewest(eachBefore, quietDelivering);
        eachBefore = snapshot();
        const qint64 quietStored = stored() - storedBefore;
        storedBefore = stored();
        const int sequencesBefore = sequences;
        before = acknowledged.load();
        const qint64 unansweredReload = unanswered.load();
        const double reloadClosed =
            ClosedShareDuring(spanMs, service.CommandPort().Port(), true, reloads);
        const qint64 underReloads = acknowledged.load() - before;
        int reloadDelivering = 0;
        const qint64 reloadFewest = fewest(eachBefore, reloadDelivering);
        stop = true;
        controllers.wait(10000);
        const qint64 reloadStored = stored() - storedBefore;
        state.counters["quiet_events"] = double(quiet);
        state.counters["reload_events"] = double(underReloads);
        state.counters["quiet_fewest_one_controller"] = double(quietFewest);
        state.counters["reload_fewest_one_controller"] = double(reloadFewest);
        state.counters["quiet_controllers_delivering"] = quietDelivering;
        state.counters["reload_controllers_delivering"] = reloadDelivering;
        state.counters["quiet_stored"] = double(quietStored);
        state.counters["reload_stored"] = double(reloadStored);
        state.counters["ratio_to_quiet"] = quiet ? double(underReloads) / double(quiet) : 0;
        state.counters["quiet_closed_share"] = quietClosed;
        state.counters["reload_closed_share"] = reloadClosed;
        state.counters["quiet_unanswered"] = double(quietUnanswered);
        state.counters["reload_unanswered"] = double(unanswered.load() - unansweredReload);
        state.counters["reloads_asked"] = reloads;
        state.counters["start_sequences"] = sequences - sequencesBefore;
        state.counters["span_s"] = spanMs / 1000.0;
        service.ServiceStop();
    }
}
BENCHMARK(BM_EventPortUnderRepeatedReload)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return tess::bench::RunServiceBenchmarks(argc, argv);
}
