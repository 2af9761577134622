// How soon the controllers are served again after "R": ten controllers, each on a thread of its
// own, from 127.0.0.1, send their events one after the other (the next `TESSALINE_BENCH_GAP_MS`
// after the acknowledgement of the last, 1 s: a busy site), a frame answered "BUSY" again after
// `TESSALINE_BENCH_RETRY_MS` (500 ms), and connect again 20 ms after a lost connection, to the
// service with embedded Firebird and its own paces (the restart's second tick 1 s later, the
// connection events' timer 100 ms, the one-second ticks of the communication alarm). The
// workstation asks "R" once, then every 8 s (`TESSALINE_BENCH_ROUNDS` times, 6).
//
// Measured for each "R": from the closing of the controller server to its reopening, and from
// the reopening until each controller is acknowledged again (its first "ACK EVEN" after the
// reopening). Reported: for the one "R", the reopening and the last controller acknowledged
// again (after the reopening, and after the "R"); for the "R" every 8 s, the median and the
// worst of each round's last controller, and the controllers not acknowledged again before the
// next "R"; and the communication alarms the log got. Goal: every controller acknowledged again
// within 5 s of each reopening on a quiet machine, no communication alarm.
// TESSALINE_BENCH_SHOW_ROUNDS=1 prints each "R": its closing, its reopening and each controller's
// first acknowledgement after it.
#include "centralisation/TService_Tessaline.h"
#include "tests/simulators/EventControllerSimulator.h"

#include "benchmarks/BenchCommandConnection.h"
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
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using tess::bench::CommandConnection;
using tess::bench::Controllers;
using tess::bench::FrameOf;
using tess::bench::PrepareOrSkip;
using tess::bench::ServiceSite;
using tess::bench::Setting;
using tess::bench::StartOrSkip;
using tess::test::EventControllerSimulator;

// Runs the event loop until `done` holds (looked at every 2 ms) or `ms` pass. The thread waits
// for its events meanwhile: it is the service's main thread, and a loop that spins beside the
// database thread and the controllers' would slow what is measured.
bool Pump(const std::function<bool()>& done, int ms) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(2);
    end.start(std::max(0, ms));
    if (!done())
        loop.exec();
    return done();
}

// One clock for every thread: milliseconds since the program began.
qint64 Now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// The moments each controller was acknowledged, written from its thread.
struct Acknowledgements {
    std::mutex mutex;
    std::vector<std::vector<qint64>> at = std::vector<std::vector<qint64>>(Controllers);

    void Note(int n) {
        const qint64 now = Now();
        std::lock_guard lock(mutex);
        at[static_cast<size_t>(n - 1)].push_back(now);
    }
    // The first acknowledgement of controller n at `from` or later, -1 when none.
    qint64 FirstFrom(int n, qint64 from) {
        std::lock_guard lock(mutex);
        const std::vector<qint64>& times = at[static_cast<size_t>(n - 1)];
        const auto found = std::lower_bound(times.begin(), times.end(), from);
        return found == times.end() ? -1 : *found;
    }
};

// Controller n on a thread of its own, until told to stop.
class ControllerThread : public QThread {
public:
    ControllerThread(int n, quint16 port, Acknowledgements& acknowledgements,
                     std::atomic<bool>& stop)
        : n_(n), port_(port), acknowledgements_(acknowledgements), stop_(stop) {}

protected:
    void run() override {
        QEventLoop loop;
        // Its own answer time: a frame without an answer is sent again after it. Made here, so
        // that it belongs to this thread.
        QTimer answer;
        answer.setSingleShot(true);
        answer.setInterval(10000);
        QObject::connect(&answer, &QTimer::timeout, &answer, [this] { Send(); });
        answer_ = &answer;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stop_)
                loop.quit();
        });
        watch.start(50);
        Connect();
        loop.exec();
        answer.stop();
        if (socket_)
            socket_->disconnect();
        socket_.reset();
        answer_ = nullptr;
    }

private:
    void Connect() {
        if (stop_)
            return;
        answer_->stop();
        if (socket_)
            socket_.release()->deleteLater();
        socket_ = std::make_unique<EventControllerSimulator>();
        EventControllerSimulator* socket = socket_.get();
        QObject::connect(socket, &EventControllerSimulator::AnswerReceived, socket,
                         [this](const EventControllerSimulator::Answer& answer) {
                             using Kind = EventControllerSimulator::Answer::Kind;
                             if (answer.kind == Kind::Busy) {
                                 answer_->stop();
                                 QTimer::singleShot(Setting("TESSALINE_BENCH_RETRY_MS", 500),
                                                    answer_, [this] { Send(); });
                             } else if (answer.kind == Kind::AckEven) {
                                 answer_->stop();
                                 acknowledgements_.Note(n_);
                                 ++next_;
                                 QTimer::singleShot(Setting("TESSALINE_BENCH_GAP_MS", 1000),
                                                    answer_, [this] { Send(); });
                             }
                         });
        QObject::connect(socket, &EventControllerSimulator::Disconnected, socket, [this, socket] {
            if (socket != socket_.get())
                return;
            answer_->stop();
            QTimer::singleShot(20, answer_, [this] { Connect(); });
        });
        if (!socket->ConnectTo(port_, QHostAddress(QHostAddress::LocalHost), 1000)) {
            QTimer::singleShot(20, answer_, [this] { Connect(); });
            return;
        }
        Send();
    }

    void Send() {
        if (stop_ || !socket_ || !socket_->IsConnected())
            return;
        socket_->SendRaw(FrameOf(n_, next_ % 60000));
        answer_->start();
    }

    int n_;
    quint16 port_;
    int next_ = 0;
    Acknowledgements& acknowledgements_;
    std::atomic<bool>& stop_;
    std::unique_ptr<EventControllerSimulator> socket_;
    QTimer* answer_ = nullptr;
};

// One "R": when it was asked, when the server closed and opened again, and when each
// controller was acknowledged again after the reopening (-1: not before `until`).
struct Round {
    qint64 asked = -1;
    qint64 closed = -1;
    qint64 opened = -1;
    std::vector<qint64> back;

    // The last controller acknowledged again, from the reopening; -1 when one never was.
    qint64 LastAfterOpening() const {
        if (opened < 0 || std::any_of(back.begin(), back.end(), [](qint64 t) { return t < 0; }))
            return -1;
        return *std::max_element(back.begin(), back.end()) - opened;
    }
    int Missing() const {
        return static_cast<int>(std::count(back.begin(), back.end(), qint64(-1)));
    }
};

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Asks "R" and follows the server through its closing and reopening while the event loop runs,
// for `spanMs` from the "R" (or until every controller is back, with `untilBack`).
Round Reload(tess::TService_Tessaline& service, CommandConnection& command,
             Acknowledgements& acknowledgements, int spanMs, bool untilBack) {
    Round round;
    round.asked = Now();
    command.Ask("R", 1, 2000);
    const tess::ControllerEventServer& server = service.ControllerServer();
    const auto follow = [&] {
        if (round.closed < 0 && !server.IsOpen())
            round.closed = Now();
        if (round.closed >= 0 && round.opened < 0 && server.IsOpen())
            round.opened = Now();
        return false;
    };
    Pump(
        [&] {
            follow();
            if (!untilBack || round.opened < 0)
                return false;
            for (int n = 1; n <= Controllers; ++n)
                if (acknowledgements.FirstFrom(n, round.opened) < 0)
                    return false;
            return true;
        },
        spanMs - static_cast<int>(Now() - round.asked));
    round.back.assign(Controllers, -1);
    if (round.opened >= 0)
        for (int n = 1; n <= Controllers; ++n)
            round.back[static_cast<size_t>(n - 1)] = acknowledgements.FirstFrom(n, round.opened);
    if (qEnvironmentVariableIsSet("TESSALINE_BENCH_SHOW_ROUNDS")) {
        QString line =
            QStringLiteral("\"R\" at %1 ms: closed +%2, opened +%3, back after the opening:")
                .arg(round.asked)
                .arg(round.closed - round.asked)
                .arg(round.opened - round.asked);
        for (qint64 at : round.back)
            line += at < 0 ? QStringLiteral(" -") : QStringLiteral(" %1").arg(at - round.opened);
        qWarning("%s", qPrintable(line));
    }
    return round;
}

void BM_ControllersBackAfterReload(benchmark::State& state) {
    const int rounds = Setting("TESSALINE_BENCH_ROUNDS", 6);
    constexpr int EveryMs = 8000;
    for (auto _ : state) {
        ServiceSite site;
        if (!PrepareOrSkip(site, state))
            return;
        tess::ServiceParameters parameters = site.Parameters();
        // The service's own paces.
        const tess::ServiceParameters own;
        parameters.restartDelayMs = own.restartDelayMs;
        parameters.silenceTickMs = own.silenceTickMs;
        parameters.connectionEventMs = own.connectionEventMs;
        parameters.reattachMs = own.reattachMs;
        tess::TService_Tessaline service(parameters);
        if (!StartOrSkip(service, state))
            return;
        Acknowledgements acknowledgements;
        std::atomic<bool> stop{false};
        std::vector<std::unique_ptr<ControllerThread>> threads;
        for (int n = 1; n <= Controllers; ++n) {
            threads.push_back(std::make_unique<ControllerThread>(
                n, service.ControllerServer().Port(), acknowledgements, stop));
            threads.back()->start();
        }
        // Every controller delivering before the first "R".
        const qint64 started = Now();
        Pump(
            [&] {
                for (int n = 1; n <= Controllers; ++n)
                    if (acknowledgements.FirstFrom(n, started) < 0)
                        return false;
                return true;
            },
            30000);
        Pump([] { return false; }, 2000);

        CommandConnection command(service.CommandPort().Port());
        // One "R", followed until every controller is back (60 s at most), then a quiet span.
        const Round single = Reload(service, command, acknowledgements, 60000, true);
        Pump([] { return false; }, EveryMs);
        // "R" every 8 s.
        std::vector<Round> repeated;
        for (int i = 0; i < rounds; ++i)
            repeated.push_back(Reload(service, command, acknowledgements, EveryMs, false));
        Pump([] { return false; }, 1000);
        stop = true;
        for (auto& thread : threads)
            thread->wait(10000);

        QFile log(site.DataFolder() + "Tessaline.log");
        log.open(QIODevice::ReadOnly);
        const QByteArray alarm = service.Log().Text(261).toLocal8Bit();
        const QByteArray logText = log.readAll();
        const int alarms = static_cast<int>(logText.count(alarm));
        service.ServiceStop();

        state.counters["single_closed_to_opened_ms"] = double(single.opened - single.closed);
        state.counters["single_r_to_opened_ms"] = double(single.opened - single.asked);
        state.counters["single_last_back_after_opening_ms"] = double(single.LastAfterOpening());
        state.counters["single_last_back_after_r_ms"] =
            single.LastAfterOpening() < 0
                ? -1.0
                : double(single.LastAfterOpening() + single.opened - single.asked);
        std::vector<double> lasts;
        std::vector<double> closedSpans;
        int missing = 0;
        double worst = 0;
        for (const Round& round : repeated) {
            missing += round.Missing();
            closedSpans.push_back(double(round.opened - round.closed));
            if (round.LastAfterOpening() >= 0) {
                lasts.push_back(double(round.LastAfterOpening()));
                worst = std::max(worst, lasts.back());
            }
        }
        state.counters["every_8s_rounds"] = double(repeated.size());
        state.counters["every_8s_closed_to_opened_median_ms"] = Median(closedSpans);
        state.counters["every_8s_last_back_median_ms"] = Median(lasts);
        state.counters["every_8s_last_back_worst_ms"] = worst;
        state.counters["every_8s_not_back_before_next_r"] = missing;
        state.counters["communication_alarms"] = alarms;
    }
}
BENCHMARK(BM_ControllersBackAfterReload)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return tess::bench::RunServiceBenchmarks(argc, argv);
}
