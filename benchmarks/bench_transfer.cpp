// Speed of the parameter transfer on loopback, against the controller simulator.
//
// The read-back of 10 000 users (BM_ReadBackTenThousandUsers, the goal): the users function
// read from the simulator into an empty site, each user with its details row and three
// identifiers written to Firebird, its records phase timed; then, in the same run, the same
// rows (read back from the site) written again into the emptied site by raw prepared inserts
// with the read-back's commit cadence (TUserRecord::UsersPerCommit); read and raw inserts three
// times in turn, each into the emptied site with the emptied rows' old versions collected first,
// their medians compared. Goal: the read-back's rate at least 0.8 of the raw inserts' rate
// (read_to_raw_inserts >= 0.8).
//
// The maximal site (BM_MaximalSite: 10 000 users with three identifiers each, every group,
// schedule and holiday table full) goes to the simulated controller and, with the argument 2,
// comes back into an empty site. Beside it, in the same run, a minimal peer that answers every
// frame at once gives the round trips per second the loopback allows (peer_round_trips_per_s)
// and the rate of the same write against it (write_*): both show how much of a record's time is
// the link's own, not the controller's.
//
// Both peers run on a thread of their own, as a controller answers from its own processor:
// the simulator's deciphering and bookkeeping are the controller's answer time, not the
// transfer's work. The records rate counts the record phase, from the first function to the
// acknowledgement of the end frame; the connection, the login and the delayed close, paid once
// per controller, are reported apart (write_total_s, read_total_s).
#include "common/firebird/QueryRows.h"
#include "common/link/ControllerCipher.h"
#include "common/link/TControllerLink.h"
#include "common/records/TUserRecord.h"
#include "tests/simulators/ControllerSimulator.h"
#include "tests/support/DatabaseTemplates.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/link/ParameterTransfer.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/EmptiedTables.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>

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

// A peer listening on loopback from a thread of its own: `start` makes its objects on that
// thread and returns the port; `stop` runs there once the event loop has ended, before the
// objects go.
class PeerThread : public QThread {
public:
    using Start = std::function<quint16(QObject* owner)>;
    using Stop = std::function<void()>;

    PeerThread(Start start, Stop stop = {}) : start_(std::move(start)), stop_(std::move(stop)) {
        QThread::start();
        ready_.acquire();
    }
    ~PeerThread() override {
        quit();
        wait();
    }
    quint16 Port() const { return port_; }

protected:
    void run() override {
        {
            QObject owner;
            port_ = start_(&owner);
            ready_.release();
            exec();
            if (stop_)
                stop_();
        }
    }

private:
    Start start_;
    Stop stop_;
    QSemaphore ready_;
    quint16 port_ = 0;
};

// A peer on a thread of its own that counts the frames it receives.
class CountingPeer {
public:
    virtual ~CountingPeer() = default;
    virtual quint16 Port() const = 0;
    qint64 Frames() const { return frames_.load(std::memory_order_relaxed); }

protected:
    void Count() { frames_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<qint64> frames_{0};
};

// The simulated controller: it deciphers, checks and keeps every record, as a controller does.
class SimulatorPeer : public CountingPeer {
public:
    SimulatorPeer()
        : thread_([this](QObject* owner) {
              auto* simulator = new ControllerSimulator(owner);
              simulator->SetKeyText(kKey);
              simulator->Listen();
              QObject::connect(simulator, &ControllerSimulator::FrameReceived, simulator,
                               [this] { Count(); });
              return simulator->Port();
          }) {}
    quint16 Port() const override { return thread_.Port(); }

private:
    PeerThread thread_;
};

// The minimal peer: it answers every frame at once with an answer enciphered beforehand,
// "LOGIN" to the first frame of a connection and "ACK" to the others, without looking at it.
class MinimalPeer : public CountingPeer {
public:
    MinimalPeer()
        : thread_([this](QObject* owner) {
              tess::ControllerCipher cipher;
              cipher.PrepareKey(kKey);
              const QByteArray login = cipher.Encrypted("LOGIN");
              const QByteArray ack = cipher.Encrypted("ACK");
              auto* server = new QTcpServer(owner);
              server->listen(QHostAddress::LocalHost);
              QObject::connect(server, &QTcpServer::newConnection, server, [=, this] {
                  QTcpSocket* socket = server->nextPendingConnection();
                  auto first = std::make_shared<bool>(true);
                  QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                      socket->readAll();
                      Count();
                      socket->write(*first ? login : ack);
                      *first = false;
                  });
              });
              return server->serverPort();
          }) {}
    quint16 Port() const override { return thread_.Port(); }

private:
    PeerThread thread_;
};

tess::TControllerIdentities Identities(quint16 port) {
    tess::TControllerIdentities ids;
    tess::TControllerIdentity& id = ids[0];
    id.present = true;
    id.COD_DISTANT = "596302";
    id.COD_UTIL = "803417";
    id.REFERENCE = "6150";
    id.VERSION_ = "100.000";
    id.ADRESSE_IP = QStringLiteral("127.0.0.1");
    id.PORT = port;
    id.ENCRYPT = kKey;
    return ids;
}

struct Timing {
    bool ok = false;
    double recordsSeconds = 0; // first function to the end frame's acknowledgement
    double totalSeconds = 0;   // Start to Finished
    double cpuSeconds = 0;     // the transfer's thread's processor time in the records phase
};

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

Timing Run(ParameterTransfer& transfer, const tess::TControllerIdentities& ids,
           ParameterTransfer::Direction direction, QList<int> functions) {
    Timing timing;
    QElapsedTimer total;
    QElapsedTimer records;
    QEventLoop loop;
    QObject context;
    QObject::connect(&transfer, &ParameterTransfer::FunctionStarted, &context, [&](int f) {
        if (f != 0 && !records.isValid()) {
            records.start();
            timing.cpuSeconds = -ThreadCpu();
        } else if (f == 0 && records.isValid()) {
            timing.recordsSeconds = records.nsecsElapsed() / 1e9;
            timing.cpuSeconds += ThreadCpu();
        }
    });
    QObject::connect(&transfer, &ParameterTransfer::Finished, &context,
                     [&](const QString&, bool ok) {
                         timing.ok = ok;
                         timing.totalSeconds = total.nsecsElapsed() / 1e9;
                         loop.quit();
                     });
    total.start();
    if (!transfer.Start(ids, {direction, ParameterTransfer::Network::Tcp, {1}, functions, 1}))
        return timing;
    loop.exec();
    return timing;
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

// Round trips per second between the link the transfer uses (cipher included) and the
// minimal peer, and the link's processor time per round trip on this thread: the floor of the
// transfer's own work per record.
struct PeerRate {
    double roundTripsPerSecond = 0;
    double cpuMicrosecondsPerTrip = 0;
};

PeerRate MinimalPeerRate(int roundTrips) {
    MinimalPeer peer;
    tess::TControllerLink link;
    link.PrepareCipherKey(kKey);
    const QByteArray frame(108, '\x04');
    int done = 0;
    QEventLoop loop;
    QElapsedTimer timer;
    double cpu = 0;
    QObject::connect(&link, &tess::TControllerLink::Connected, [&] {
        timer.start();
        cpu = -ThreadCpu();
        link.SendEncrypted(frame);
    });
    QObject::connect(&link, &tess::TControllerLink::AnswerReceived, [&](const QByteArray&, int) {
        if (++done == roundTrips)
            loop.quit();
        else
            link.SendEncrypted(frame);
    });
    link.Open(QStringLiteral("127.0.0.1"), peer.Port());
    loop.exec();
    cpu += ThreadCpu();
    return {roundTrips / std::max(1e-9, timer.nsecsElapsed() / 1e9), cpu * 1e6 / roundTrips};
}

// One direction of the maximal site to (or from) a peer, its counters named by `prefix`; the
// frames exclude the login.
bool Measure(benchmark::State& state, const tess::TransferDatabases& databases,
             const CountingPeer& peer, ParameterTransfer::Direction direction,
             const QList<int>& functions, double peerRate, const std::string& prefix) {
    ParameterTransfer transfer(databases);
    const qint64 before = peer.Frames();
    const Timing timing = Run(transfer, Identities(peer.Port()), direction, functions);
    const double frames = static_cast<double>(peer.Frames() - before - 1);
    if (!timing.ok || timing.recordsSeconds <= 0 || frames <= 0) {
        state.SkipWithError("the transfer failed");
        return false;
    }
    state.counters[prefix + "_records_per_s"] = frames / timing.recordsSeconds;
    if (peerRate > 0)
        state.counters[prefix + "_ratio_to_peer"] = frames / timing.recordsSeconds / peerRate;
    state.counters[prefix + "_records_s"] = timing.recordsSeconds;
    state.counters[prefix + "_total_s"] = timing.totalSeconds;
    state.counters[prefix + "_cpu_us_per_record"] = timing.cpuSeconds * 1e6 / frames;
    state.counters[prefix + "_frames"] = frames;
    return true;
}

// The maximal site written to the simulated controller (write_sim_*, what an operator waits
// for) and, for comparison, to the minimal peer (write_*: the link's own share), and with the
// argument 2 read back from the simulator into the empty site (read_*); with 1, the writes
// alone.
void BM_MaximalSite(benchmark::State& state) {
    if (!Prepare(state))
        return;
    const bool readBack = state.range(0) == 2;
    for (auto _ : state) {
        const PeerRate peerRate = MinimalPeerRate(20000);
        const double rate = peerRate.roundTripsPerSecond;
        state.counters["peer_round_trips_per_s"] = rate;
        state.counters["peer_cpu_us_per_trip"] = peerRate.cpuMicrosecondsPerTrip;
        const MinimalPeer minimal;
        if (!Measure(state, sites->SourceDatabases(), minimal,
                     ParameterTransfer::Direction::PcToController, Functions(false), rate, "write"))
            return;
        const SimulatorPeer simulator;
        if (!Measure(state, sites->SourceDatabases(), simulator,
                     ParameterTransfer::Direction::PcToController, Functions(false), rate,
                     "write_sim"))
            return;
        if (!readBack)
            continue;
        if (!sites->ClearTarget(1)) {
            state.SkipWithError("the target site could not be cleared");
            return;
        }
        Measure(state, sites->TargetDatabases(), simulator,
                ParameterTransfer::Direction::ControllerToPc, Functions(true), rate, "read");
    }
}
BENCHMARK(BM_MaximalSite)
    ->ArgName("directions")
    ->Arg(2)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The rows of the users a read stored: the users, their details rows and identifiers, each
// table's rows as column name and value lists.
struct TableRows {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};

bool ReadRows(QSqlDatabase& db, const QString& table, const QString& columns, TableRows& read) {
    read.table = table;
    read.columns = columns.split(QStringLiteral(", "));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns, table)))
        return false;
    return tess::QueryRows::Read(query, [&] {
        QVariantList row;
        for (int c = 0; c < read.columns.size(); ++c)
            row << query.value(c);
        read.rows.append(row);
    });
}

// Every column of the user table as the read wrote it.
QString UserColumns(QSqlDatabase& db) {
    QStringList columns;
    const QSqlRecord record = db.record(QStringLiteral("T_UTILISATEURS_UTI"));
    for (int c = 0; c < record.count(); ++c)
        columns << record.fieldName(c);
    return columns.join(QStringLiteral(", "));
}

// The same rows written by prepared inserts, prepared once, a commit every `perCommit` users
// (each user's row, details row and identifiers together, in the order the read writes them).
// The seconds it took, or a negative value on a failure.
double RawInserts(QSqlDatabase& db, const TableRows& users, const TableRows& details,
                  const TableRows& identifiers, int perCommit) {
    QHash<int, QList<const QVariantList*>> byUser;
    const int holder = int(identifiers.columns.indexOf(QStringLiteral("UTI_ID")));
    for (const QVariantList& row : identifiers.rows)
        byUser[row.at(holder).toInt()].append(&row);
    QElapsedTimer timer;
    timer.start();
    if (!db.transaction())
        return -1;
    bool ok = true;
    {
        const auto prepare = [&](QSqlQuery& query, const TableRows& rows) {
            QStringList marks;
            for (qsizetype c = 0; c < rows.columns.size(); ++c)
                marks << QStringLiteral("?");
            return query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(rows.table, rows.columns.join(QStringLiteral(", ")),
                                          marks.join(QStringLiteral(", "))));
        };
        const auto run = [](QSqlQuery& query, const QVariantList& row) {
            for (int c = 0; c < row.size(); ++c)
                query.bindValue(c, row.at(c));
            if (query.exec())
                return true;
            qWarning("%s", qPrintable(query.lastError().text()));
            return false;
        };
        QSqlQuery user(db), detail(db), identifier(db), commit(db);
        ok = prepare(user, users) && prepare(detail, details) && prepare(identifier, identifiers) &&
             commit.prepare(QStringLiteral("COMMIT RETAIN"));
        for (int u = 0; ok && u < users.rows.size(); ++u) {
            const QVariantList& row = users.rows.at(u);
            const int number = row.at(users.columns.indexOf(QStringLiteral("NUMERO"))).toInt();
            ok = run(user, row) && run(detail, {number});
            for (const QVariantList* held : byUser.value(number))
                ok = ok && run(identifier, *held);
            if (ok && (u + 1) % perCommit == 0)
                ok = commit.exec();
        }
    }
    ok = ok && db.commit();
    if (!ok) {
        db.rollback();
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// The target emptied, its emptied user tables' old rows collected: the read and the raw
// inserts each start from the same clean tables.
bool ClearUsers() {
    return sites->ClearTarget(1) &&
           tess::bench::CollectEmptiedRows(
               sites->Target(), {"T_UTILISATEURS_UTI", "T_INFOS_UTILISATEURS_IFU", "T_BADGES_BDG"});
}

// The middle one of an odd number of measures.
double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Read and raw inserts alternate this many times; their medians are compared, so that a swing
// of the shared machine during one of them does not decide the ratio.
constexpr int kReadRepeats = 3;

// The read of 10 000 users (TESSALINE_BENCH_USERS) with three identifiers each from the
// simulator into an empty site, the users function alone, its records phase timed; then the
// raw inserts of the rows it stored; both three times in turn, each into the emptied site.
void BM_ReadBackTenThousandUsers(benchmark::State& state) {
    if (!Prepare(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        SimulatorPeer peer;
        ParameterTransfer writer(sites->SourceDatabases());
        if (!Run(writer, Identities(peer.Port()), ParameterTransfer::Direction::PcToController,
                 {13})
                 .ok) {
            state.SkipWithError("the users could not be written to the simulator");
            return;
        }
        QSqlDatabase& target = sites->Target();
        TableRows users, details, identifiers;
        QList<double> reads, raws;
        for (int repeat = 0; repeat < kReadRepeats; ++repeat) {
            if (!ClearUsers()) {
                state.SkipWithError("the target site could not be cleared");
                return;
            }
            state.ResumeTiming();
            const bool read =
                Measure(state, sites->TargetDatabases(), peer,
                        ParameterTransfer::Direction::ControllerToPc, {13}, 0, "read");
            state.PauseTiming();
            if (!read)
                return;
            reads << state.counters["read_records_s"];
            if (repeat == 0 &&
                (!ReadRows(target, QStringLiteral("T_UTILISATEURS_UTI"), UserColumns(target),
                           users) ||
                 !ReadRows(target, QStringLiteral("T_INFOS_UTILISATEURS_IFU"),
                           QStringLiteral("UTI_ID"), details) ||
                 !ReadRows(target, QStringLiteral("T_BADGES_BDG"),
                           QStringLiteral("BDG_TYPE, BDG_NUMERO, BDG_STATUT, BDG_SOCIETES, UTI_ID"),
                           identifiers) ||
                 users.rows.size() != Users())) {
                state.SkipWithError("the rows read back could not be read");
                return;
            }
            if (!ClearUsers()) {
                state.SkipWithError("the target site could not be cleared");
                return;
            }
            const double raw =
                RawInserts(target, users, details, identifiers, tess::TUserRecord::UsersPerCommit);
            if (raw <= 0) {
                state.SkipWithError("the raw inserts failed");
                return;
            }
            raws << raw;
        }
        state.ResumeTiming();
        const double read = Median(reads);
        const double raw = Median(raws);
        state.counters["users"] = Users();
        // Measure wrote the last read's counters; the rate follows the median as the time does
        // (read_total_s and read_cpu_us_per_record stay the last read's).
        state.counters["read_records_s"] = read;
        state.counters["read_records_per_s"] = state.counters["read_frames"] / read;
        state.counters["read_slowest_s"] = *std::max_element(reads.cbegin(), reads.cend());
        state.counters["ms_per_user"] = read * 1000.0 / Users();
        state.counters["raw_inserts_s"] = raw;
        state.counters["raw_slowest_s"] = *std::max_element(raws.cbegin(), raws.cend());
        state.counters["raw_ms_per_user"] = raw * 1000.0 / Users();
        state.counters["read_to_raw_inserts"] = raw / read;
    }
}
BENCHMARK(BM_ReadBackTenThousandUsers)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    // The site databases are written the way the programs write theirs.
    tess::test::DatabaseTemplates::KeepForcedWrites(true);
    QCoreApplication app(argc, argv);
    const int code = environment.Run(argc, argv);
    delete sites;
    return code;
}
