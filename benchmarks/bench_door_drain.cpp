// The pause a drain of the database door costs a client: the door on a loopback port of its own,
// stand-in engines (small shell programs) serving held connections, the lock folder removed, then
// one connection: measured from its first bytes to its engine's answer, which comes only once
// every engine of the old lock table has ended and the folder is made again. Beside it, the same
// connection with no drain. Cases: 1, 8 and 32 engines that end on TERM, and 8 engines deaf to
// TERM, killed past the door's bound, as the server's engines are: they catch TERM and, attached,
// do not end on it.
#include "install/database-door/DatabaseDoor.h"
#include "tests/databasedoor/LoopbackLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using tess::test::ConnectLoopback;

// Sends `line`, then reads (the door serving meanwhile) until a line came back, the far end
// closed or 10 s passed (looked at every millisecond).
QByteArray Exchange(int fd, const QByteArray& line) {
    (void)!::send(fd, (line + "\n").constData(), line.size() + 1, MSG_NOSIGNAL);
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000 && !answer.endsWith('\n')) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        char buffer[128];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            answer.append(buffer, static_cast<int>(got));
        else if (got == 0 || errno != EAGAIN)
            break;
    }
    return answer;
}

void BM_DrainPause(benchmark::State& state) {
    const int engines = static_cast<int>(state.range(0));
    const bool deaf = state.range(1) != 0;
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath("data"));
    const QString lock = folder.filePath("lock");
    QFile engine(folder.filePath("engine"));
    engine.open(QIODevice::WriteOnly);
    engine.write(QByteArray("#!/bin/sh\n") + (deaf ? "trap '' TERM\n" : "") +
                 "read line\n[ \"$line\" = held ] && { echo held >&0; exec sleep 60 >/dev/null "
                 "2>&1; }\necho \"engine:$line\" >&0\n");
    engine.close();
    chmod(QFile::encodeName(engine.fileName()).constData(), 0755);
    tess::DoorSettings settings;
    settings.instanceRoot = folder.filePath("root");
    settings.lockFolder = lock;
    settings.dataFolder = folder.filePath("data");
    settings.engine = engine.fileName();
    settings.total = 1000;
    settings.perAccount = 500;
    tess::DatabaseDoor door(settings, [](const QString&) {});
    door.SetRule([](uint) { return tess::DoorAdmission::Account::Suite; });
    door.SetPeerLookup([](int) { return std::optional<uint>(geteuid()); });
    QString error;
    if (!door.Start(error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const quint16 port = door.Server().serverPort();
    double quietMs = 0, drainMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        std::vector<int> held;
        for (int i = 0; i < engines; ++i) {
            held.push_back(ConnectLoopback(port));
            Exchange(held.back(), "held");
        }
        QElapsedTimer quiet;
        quiet.start();
        const int fd = ConnectLoopback(port);
        const bool quietServed = Exchange(fd, "quiet") == "engine:quiet\n";
        quietMs += quiet.nsecsElapsed() / 1e6;
        ::close(fd);
        QDir(lock).removeRecursively();
        QElapsedTimer pause;
        pause.start();
        const int next = ConnectLoopback(port);
        const bool served = Exchange(next, "next") == "engine:next\n";
        const double ms = pause.nsecsElapsed() / 1e6;
        ::close(next);
        for (int fd : held)
            ::close(fd);
        if (!served || !quietServed) {
            state.SkipWithError("not served after the drain");
            break;
        }
        state.SetIterationTime(ms / 1000);
        drainMs += ms;
        ++rounds;
        while (door.EnginesRunning() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (rounds > 0) {
        state.counters["quiet_ms"] = quietMs / rounds;
        state.counters["pause_ms"] = drainMs / rounds;
        state.counters["drains"] = door.Drain().Drains();
    }
}
BENCHMARK(BM_DrainPause)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({32, 0})
    ->Args({8, 1})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
