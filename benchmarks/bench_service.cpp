// The centralisation service under load: 10 simulated controllers on loopback, each on a thread
// of its own (a controller answers from its own processor), send their events one after the
// other, each frame again after "BUSY", to the service with embedded Firebird and the gateway
// logged in. Measured: the events stored and acknowledged per second, beside the rate of plain
// inserts of the same rows (a prepared insert, one commit each) into the same database in the
// same run; the goal is at least 0.8 of it. Reported with it: frame-to-acknowledgement latency
// (p50, p99, from the first send of a frame, its "BUSY" retries included), the share of "BUSY"
// among the answers, and the rate of the service's database path alone (the same frames handed
// straight to its database thread) against the same plain inserts.
//
// TESSALINE_BENCH_EVENTS sets the events per controller (200 by default).
#include "centralisation/EventProcessing.h"
#include "centralisation/TService_Tessaline.h"
#include "common/firebird/QueryRows.h"
#include "tests/simulators/EventControllerSimulator.h"
#include "tests/simulators/GatewaySimulator.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/DatabaseTemplates.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchServiceSite.h"
#include "benchmarks/BenchServiceStart.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using tess::test::EventControllerSimulator;
using tess::test::GatewaySimulator;
using tess::test::TempSiteDatabase;

using tess::bench::Controllers;
using tess::bench::FrameOf;
using tess::bench::PrepareOrSkip;
using tess::bench::ServiceSite;
using tess::bench::StartOrSkip;
using tess::bench::WaitFor;

// A controller sends a frame answered "BUSY" again after this pause (TESSALINE_BENCH_RETRY_MS).
int BusyRetryMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TESSALINE_BENCH_RETRY_MS", &ok);
    return ok && ms >= 0 ? ms : 5;
}

int EventsPerController() {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("TESSALINE_BENCH_EVENTS", &ok);
    return ok && count > 0 ? count : 200;
}

// What the controllers measured, gathered from their threads.
struct Measures {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    qint64 busy = 0;
    qint64 acknowledgements = 0;
    std::atomic<int> finished{0};
    std::atomic<bool> failed{false};
};

// One controller on a thread of its own: connects, sends its events one at a time, each again
// after "BUSY", the next after the acknowledgement of the last.
class ControllerThread : public QThread {
public:
    ControllerThread(int n, quint16 port, int events, Measures& measures)
        : n_(n), port_(port), events_(events), measures_(measures) {}

protected:
    void run() override {
        std::vector<double> latencies;
        latencies.reserve(events_);
        qint64 busy = 0;
        {
            EventControllerSimulator controller;
            if (!controller.ConnectTo(port_)) {
                measures_.failed = true;
                measures_.finished++;
                return;
            }
            QEventLoop loop;
            int next = 0;
            QByteArray frame;
            QElapsedTimer sent;
            const auto sendNext = [&] {
                if (next == events_) {
                    loop.quit();
                    return;
                }
                frame = FrameOf(n_, next);
                sent.start();
                controller.SendRaw(frame);
            };
            QObject::connect(&controller, &EventControllerSimulator::AnswerReceived, &controller,
                             [&](const EventControllerSimulator::Answer& answer) {
                                 using Kind = EventControllerSimulator::Answer::Kind;
                                 if (answer.kind == Kind::Busy) {
                                     ++busy;
                                     QTimer::singleShot(BusyRetryMs(), &controller,
                                                        [&] { controller.SendRaw(frame); });
                                 } else if (answer.kind == Kind::AckEven) {
                                     latencies.push_back(sent.nsecsElapsed() / 1e6);
                                     ++next;
                                     sendNext();
                                 }
                             });
            QObject::connect(&controller, &EventControllerSimulator::Disconnected, &loop, [&] {
                measures_.failed = true;
                loop.quit();
            });
            sendNext();
            loop.exec();
            controller.disconnect();
            controller.Disconnect();
        }
        {
            std::lock_guard lock(measures_.mutex);
            measures_.latenciesMs.insert(measures_.latenciesMs.end(), latencies.begin(),
                                         latencies.end());
            measures_.busy += busy;
            measures_.acknowledgements += static_cast<qint64>(latencies.size());
        }
        measures_.finished++;
    }

private:
    int n_;
    quint16 port_;
    int events_;
    Measures& measures_;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5));
    return values[index];
}

// The rows the controllers' events left, inserted again one by one through a prepared insert
// on a connection of their own, one commit each: the rate of the database alone.
double PlainInsertRate(TempSiteDatabase& site, QString& error) {
    QSqlDatabase db = site.NewConnection();
    db.setDatabaseName(site.Location() + site.FileName());
    db.setUserName(TempSiteDatabase::User);
    db.setPassword(TempSiteDatabase::Password);
    if (!db.open()) {
        error = db.lastError().text();
        return 0;
    }
    static const char* const Columns =
        "EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, "
        "EVEN_NUM_ACTION, EVEN_LIB_ACTION, EVEN_NUM_UTIL, EVEN_NOM_UTIL, EVEN_NUM_BADGE, "
        "EVEN_NUM_CENT, EVEN_NOM_CENT, EVEN_TYP_MODUL, EVEN_NUM_MODUL, EVEN_LIB_MODUL, "
        "EVEN_TYP_AUTRE, EVEN_NUM_AUTRE, EVEN_LIB_AUTRE, EVEN_SOCIETES, EVEN_CPT_CENT";
    std::vector<QVariantList> rows;
    bool whole = false;
    {
        db.transaction();
        QSqlQuery read(db);
        read.setForwardOnly(true);
        read.exec(QStringLiteral("SELECT %1 FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT > 0")
                      .arg(QLatin1String(Columns)));
        whole = tess::QueryRows::Read(read, [&] {
            QVariantList values;
            for (int c = 0; c < read.record().count(); ++c)
                values << read.value(c);
            rows.push_back(values);
        });
        if (!whole)
            error = tess::QueryRows::Error(read);
        read.finish();
        db.commit();
    }
    if (!whole)
        return 0;
    if (rows.empty()) {
        error = QStringLiteral("no rows to insert again");
        return 0;
    }
    // Prepared once, outside any explicit transaction: the driver then commits each execution
    // on its own (commit retaining), one commit per row.
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO T_EVENEMENTS_EVEN (%1) VALUES "
                                  "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                       .arg(QLatin1String(Columns)));
    QElapsedTimer timer;
    timer.start();
    for (const QVariantList& values : rows) {
        for (int c = 0; c < values.size(); ++c)
            insert.bindValue(c, values[c]);
        if (!insert.exec()) {
            error = insert.lastError().text();
            return 0;
        }
    }
    const double rate = rows.size() / (timer.nsecsElapsed() / 1e9);
    insert.finish();
    db.close();
    return rate;
}

void BM_ServiceUnderLoad(benchmark::State& state) {
    for (auto _ : state) {
        ServiceSite site;
        if (!PrepareOrSkip(site, state))
            return;
        tess::TService_Tessaline service(site.Parameters());
        // The service's own processing, timed: decoding, store and supervision, before the
        // step's commit.
        std::atomic<qint64> processingNs{0};
        std::atomic<qint64> processed{0};
        const tess::EventProcessing processing(service.Log(), {}, &service.Forwarding());
        service.SetEventProcessor(
            [&, processing](tess::DatabaseSession& session, const QByteArray& frame, int id) {
                QElapsedTimer step;
                step.start();
                processing(session, frame, id);
                processingNs += step.nsecsElapsed();
                ++processed;
            },
            tess::DatabaseThread::Transactions::SiteStatements);
        if (!StartOrSkip(service, state))
            return;
        GatewaySimulator gateway;
        if (!gateway.Login(service.CommandPort().Port()) ||
            !WaitFor([&] { return service.CommandPort().GatewayConnection() != 0; }, 5000)) {
            state.SkipWithError("the gateway could not log in");
            return;
        }

        const int events = EventsPerController();
        Measures measures;
        std::vector<std::unique_ptr<ControllerThread>> threads;
        QElapsedTimer timer;
        timer.start();
        for (int n = 1; n <= Controllers; ++n) {
            threads.push_back(std::make_unique<ControllerThread>(
                n, service.ControllerServer().Port(), events, measures));
            threads.back()->start();
        }
        WaitFor([&] { return measures.finished.load() == Controllers; }, 600000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        for (auto& thread : threads)
            thread->wait();
        if (measures.failed || measures.acknowledgements != qint64(events) * Controllers) {
            QFile log(site.DataFolder() + "Tessaline.log");
            log.open(QIODevice::ReadOnly);
            qWarning("%lld acknowledgements; the log:\n%s", measures.acknowledgements,
                     log.readAll().constData());
            state.SkipWithError("a controller lost its connection or its events");
            return;
        }
        WaitFor([&] { return !service.ControllerServer().IsBusy(); }, 5000);
        const qsizetype gatewayRecords = gateway.Records().size();

        // The service's database path alone: the same frames handed straight to its database
        // thread one after the other, each step with its own commit, no socket, controller or
        // "BUSY" in between. What the run above lost beside this rate is the round trip of one
        // frame at a time (acknowledgement, the controller's next frame, the hand-over).
        QFuture<bool> lastStep;
        QElapsedTimer databaseTimer;
        databaseTimer.start();
        for (int n = 1; n <= Controllers; ++n)
            for (int i = 0; i < events; ++i)
                lastStep = service.ProcessEvent(FrameOf(n, i), 0);
        lastStep.waitForFinished();
        const double databasePathRate = events * Controllers / (databaseTimer.nsecsElapsed() / 1e9);
        service.ServiceStop();

        const double serviceRate = measures.acknowledgements / seconds;
        QString error;
        const double plainRate = PlainInsertRate(site.Site(), error);
        if (plainRate <= 0) {
            state.SkipWithError(("the plain inserts failed: " + error).toStdString().c_str());
            return;
        }
        const qint64 answers = measures.busy + measures.acknowledgements;
        state.counters["events"] = double(measures.acknowledgements);
        state.counters["events_per_s"] = serviceRate;
        state.counters["plain_inserts_per_s"] = plainRate;
        state.counters["ratio_to_plain"] = serviceRate / plainRate;
        state.counters["database_path_per_s"] = databasePathRate;
        state.counters["database_path_ratio"] = databasePathRate / plainRate;
        state.counters["ack_p50_ms"] = Percentile(measures.latenciesMs, 0.50);
        state.counters["ack_p99_ms"] = Percentile(measures.latenciesMs, 0.99);
        state.counters["busy_share"] = answers ? double(measures.busy) / answers : 0;
        state.counters["processing_ms_per_event"] =
            processed ? processingNs.load() / 1e6 / processed.load() : 0;
        state.counters["gateway_records"] = double(gatewayRecords);
    }
}
BENCHMARK(BM_ServiceUnderLoad)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return tess::bench::RunServiceBenchmarks(argc, argv);
}
