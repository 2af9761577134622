// Speed of the parameter transfer on loopback. The maximal site (10 000 users with three
// identifiers each, every group, schedule and holiday table full) goes to one simulated
// controller and comes back into an empty site; beside it, in the same run, a minimal peer
// that answers every frame at once gives the round trips per second the loopback allows.
// The goal: the transfer reaches at least 0.8 of that rate, so that it is bound by the
// controller's answer time and not by its own work per record. The read of the 10 000 users
// alone is timed too (each user, its details row and its identifiers written to Firebird).
#include "common/firebird/FirebirdEnvironment.h"
#include "common/link/TControllerLink.h"
#include "tests/simulators/ControllerSimulator.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/link/ParameterTransfer.h"

#include "benchmarks/BenchEnvironment.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using tess::ParameterTransfer;
using tess::test::ControllerSimulator;
using tess::test::TransferSites;

constexpr const char* kKey = "clef de banc";

// 10 000 users, or the count in TESSALINE_BENCH_USERS for a shorter run of the user read.
int Users() {
    static const int users = [] {
        bool ok = false;
        const int count = qEnvironmentVariableIntValue("TESSALINE_BENCH_USERS", &ok);
        return ok && count > 0 ? count : 10000;
    }();
    return users;
}

TransferSites* sites = nullptr;
bool filled = false;

tess::TControllerIdentities Identities(const ControllerSimulator& simulator) {
    tess::TControllerIdentities ids;
    tess::TControllerIdentity& id = ids[0];
    id.present = true;
    id.COD_DISTANT = "596302";
    id.COD_UTIL = "803417";
    id.REFERENCE = "6150";
    id.VERSION_ = "100.000";
    id.ADRESSE_IP = simulator.Host();
    id.PORT = simulator.Port();
    id.ENCRYPT = kKey;
    return ids;
}

bool Run(ParameterTransfer& transfer, const tess::TControllerIdentities& ids,
         ParameterTransfer::Direction direction, QList<int> functions) {
    bool success = false;
    QEventLoop loop;
    QObject::connect(&transfer, &ParameterTransfer::Finished, &loop, [&](const QString&, bool ok) {
        success = ok;
        loop.quit();
    });
    if (!transfer.Start(ids, {direction, ParameterTransfer::Network::Tcp, {1}, functions, 1}))
        return false;
    loop.exec();
    return success;
}

QList<int> Functions(bool read) {
    QList<int> functions;
    for (int f = 1; f <= (read ? 14 : 15); ++f)
        functions << f;
    return functions;
}

bool Prepare(benchmark::State& state) {
    if (!sites)
        sites = new TransferSites();
    if (!sites->Ready()) {
        state.SkipWithError("the sites could not be created");
        return false;
    }
    if (!filled) {
        tess::test::SiteShape shape;
        shape.controllers = 1;
        shape.users = Users();
        shape.full = true;
        filled = sites->Fill(shape);
    }
    if (!filled)
        state.SkipWithError("the maximal site could not be filled");
    return filled;
}

// Round trips per second of a peer that answers every frame at once, through the link the
// transfer uses (cipher included), so that the two rates differ by the transfer's own work.
double MinimalPeerRate(int roundTrips) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
            peer->readAll();
            peer->write("ACKACKACKACKACKA", 16);
        });
    });
    tess::TControllerLink link;
    link.PrepareCipherKey(kKey);
    const QByteArray frame(108, '\x04');
    int done = 0;
    QEventLoop loop;
    QElapsedTimer timer;
    QObject::connect(&link, &tess::TControllerLink::Connected, [&] {
        timer.start();
        link.SendEncrypted(frame);
    });
    QObject::connect(&link, &tess::TControllerLink::AnswerReceived, [&](const QByteArray&, int) {
        if (++done == roundTrips)
            loop.quit();
        else
            link.SendEncrypted(frame);
    });
    link.Open(QStringLiteral("127.0.0.1"), server.serverPort());
    loop.exec();
    return roundTrips * 1000.0 / std::max<qint64>(1, timer.elapsed());
}

void BM_MaximalSiteBothDirections(benchmark::State& state) {
    if (!Prepare(state))
        return;
    for (auto _ : state) {
        ControllerSimulator simulator;
        simulator.SetKeyText(kKey);
        simulator.Listen();
        const auto ids = Identities(simulator);

        const double peerRate = MinimalPeerRate(20000);

        ParameterTransfer writer(sites->SourceDatabases());
        QElapsedTimer timer;
        timer.start();
        const bool written =
            Run(writer, ids, ParameterTransfer::Direction::PcToController, Functions(false));
        const double writeSeconds = timer.elapsed() / 1000.0;
        const double writeFrames = simulator.ReceivedPlain().size();
        simulator.ClearReceived();

        sites->ClearTarget(1);
        ParameterTransfer reader(sites->TargetDatabases());
        timer.restart();
        const bool read =
            Run(reader, ids, ParameterTransfer::Direction::ControllerToPc, Functions(true));
        const double readSeconds = timer.elapsed() / 1000.0;
        const double readFrames = simulator.ReceivedPlain().size();
        if (!written || !read) {
            state.SkipWithError("the transfer failed");
            return;
        }
        state.counters["peer_round_trips_per_s"] = peerRate;
        state.counters["write_records_per_s"] = writeFrames / writeSeconds;
        state.counters["write_ratio_to_peer"] = writeFrames / writeSeconds / peerRate;
        state.counters["write_s"] = writeSeconds;
        state.counters["read_records_per_s"] = readFrames / readSeconds;
        state.counters["read_ratio_to_peer"] = readFrames / readSeconds / peerRate;
        state.counters["read_s"] = readSeconds;
        state.counters["frames_written"] = writeFrames;
        state.counters["frames_read"] = readFrames;
    }
}
BENCHMARK(BM_MaximalSiteBothDirections)->Iterations(1)->Unit(benchmark::kSecond);

// The read of 10 000 users (TESSALINE_BENCH_USERS) with three identifiers each into an empty
// site.
void BM_ReadBackTenThousandUsers(benchmark::State& state) {
    if (!Prepare(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        ControllerSimulator simulator;
        simulator.SetKeyText(kKey);
        simulator.Listen();
        const auto ids = Identities(simulator);
        ParameterTransfer writer(sites->SourceDatabases());
        bool ok = Run(writer, ids, ParameterTransfer::Direction::PcToController, {13});
        ok = ok && sites->ClearTarget(1);
        ParameterTransfer reader(sites->TargetDatabases());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        ok = ok && Run(reader, ids, ParameterTransfer::Direction::ControllerToPc, {13});
        const qint64 elapsed = std::max<qint64>(1, timer.elapsed());
        state.counters["users"] = Users();
        state.counters["users_per_s"] = Users() * 1000.0 / elapsed;
        state.counters["ms_per_user"] = static_cast<double>(elapsed) / Users();
        if (!ok)
            state.SkipWithError("the read failed");
    }
}
BENCHMARK(BM_ReadBackTenThousandUsers)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QCoreApplication app(argc, argv);
    const int code = environment.Run(argc, argv);
    delete sites;
    return code;
}
