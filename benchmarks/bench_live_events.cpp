// The live event window on a site of 1 000 000 stored events: the user-interface thread's time
// of one poll that brings 100 new rows into a full grid (999 rows; goal: under 100 ms), and,
// reported without goal, the opening's read of the newest event id ("first 1 … order by EVEN_ID
// desc") and the whole opening of the window on that table. New events are written by a
// connection of their own, as the centralisation service writes them, outside the timed part.
// TESSALINE_BENCH_EVENTS sets another number of stored events.
#include "benchmarks/BenchApplication.h"
#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include "workstation/events/LiveEventPoll.h"
#include "workstation/events/TfrmEvenements.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int ChunkRows = 100000;
constexpr double GoalMs = 100;

int StoredEvents() {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("TESSALINE_BENCH_EVENTS", &ok);
    return ok && count > 0 ? count : 1000000;
}

// `count` events of code 110 with texts of a usual length, in one statement.
bool AddEvents(QSqlDatabase& db, int count) {
    QSqlQuery query(db);
    const bool ok = query.exec(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
            "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
            "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, "
            "EVEN_NUM_UTIL, EVEN_NOM_UTIL, EVEN_NUM_BADGE, EVEN_NUM_CENT, EVEN_NOM_CENT, "
            "EVEN_NUM_MODUL, EVEN_LIB_MODUL, EVEN_LIB_AUTRE, EVEN_SOCIETES, EVEN_CPT_CENT) "
            "VALUES (CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, 1, '7777', 1, 'Accès autorisé', 10, "
            "'Entrée', 0, 'DUPONT Jean-Pierre', '0012345678', 1, 'Centrale 1', 3, "
            "'Porte hall nord', 'Zone A', -1, :I); I = I + 1; END END")
            .arg(count));
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
    return ok;
}

// The site with its events, the application database, and a writer connection of its own.
struct Setup {
    tess::bench::BenchSite site{QStringLiteral("events")};
    tess::RecordingMessageSink sink;
    std::unique_ptr<tess::TdmApplication> app;
    QSqlDatabase writer;
    QString error;

    bool Prepare() {
        app = tess::bench::InstallApplicationDatabase(sink, error);
        if (!app || !site.IsOpen()) {
            error = QStringLiteral("set-up failed: ") + error;
            return false;
        }
        // Operator 1 chooses the code of the stored events.
        QSqlQuery choose(app->cnxApplication());
        choose.exec(QStringLiteral("UPDATE OR INSERT INTO TJ_OPR_LIB (OPR_ID, LIB_EV_ID, "
                                   "OPR_LIB_COULEUR, OPR_LIB_SON) VALUES (1, 110, 255, 'N')"));
        writer = tess::TdmSite::AddSiteConnection(QStringLiteral("bench_events_writer"));
        if (!site.Site().CopyConnectionParams(writer) || !writer.open()) {
            error = QStringLiteral("the writer connection did not open");
            return false;
        }
        const int stored = StoredEvents();
        QElapsedTimer fill;
        fill.start();
        for (int done = 0; done < stored; done += ChunkRows)
            if (!AddEvents(writer, std::min(ChunkRows, stored - done))) {
                error = QStringLiteral("the events could not be stored");
                return false;
            }
        std::fprintf(stderr, "%d events stored in %.1f s\n", stored, fill.elapsed() / 1000.0);
        return true;
    }

    std::unique_ptr<tess::TfrmEvenements> OpenWindow() {
        tess::LiveEventWindowContext context;
        context.application = app.get();
        context.site = &site.Site();
        context.messages = &sink;
        auto window = std::make_unique<tess::TfrmEvenements>(nullptr, nullptr, 1, context);
        // Polled by hand.
        window->timerEvenements->stop();
        return window;
    }
};

Setup* setup = nullptr;

void BM_OpeningNewestEventId(benchmark::State& state) {
    tess::LiveEventPoll poll(setup->site.Site().ConnexionSite());
    for (auto _ : state) {
        quint64 id = 0;
        QString error;
        if (!poll.LastEventId(id, error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(id);
    }
    state.counters["events"] = StoredEvents();
}

void BM_OpeningTheWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto window = setup->OpenWindow();
        benchmark::DoNotOptimize(window.get());
    }
}

void BM_PollOf100RowsIntoAFullGrid(benchmark::State& state) {
    auto window = setup->OpenWindow();
    window->show();
    // The grid full: 999 rows.
    if (!AddEvents(setup->writer, tess::LiveEventFeed::MaxRows)) {
        state.SkipWithError("the events could not be stored");
        return;
    }
    for (int poll = 0; poll < 10; ++poll)
        window->timerEvenementsTimer();
    QCoreApplication::processEvents();
    if (window->sgEvents->rowCount() != tess::LiveEventFeed::MaxRows) {
        state.SkipWithError("the grid did not fill");
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        if (!AddEvents(setup->writer, 100)) {
            state.SkipWithError("the events could not be stored");
            return;
        }
        const quint64 before = window->LastEventId();
        QElapsedTimer timer;
        timer.start();
        window->timerEvenementsTimer();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds * 1000);
        if (window->LastEventId() != before + 100 ||
            window->sgEvents->rowCount() != tess::LiveEventFeed::MaxRows)
            state.SkipWithError("the poll did not bring 100 rows");
        // What the poll left for the loop (painting) is the user-interface thread's too, but
        // outside the poll: it is not counted.
        QCoreApplication::processEvents();
    }
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = GoalMs;
    if (!setup->sink.Messages().empty())
        state.SkipWithError(qPrintable(setup->sink.Texts().join(QLatin1Char('\n'))));
}

BENCHMARK(BM_OpeningNewestEventId)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpeningTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PollOf100RowsIntoAFullGrid)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QTemporaryDir scratch(QDir::tempPath() + "/tessaline-bench-events-XXXXXX");
    tess::bench::UseScratchFolders(scratch);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tess::FirebirdEnvironment::Prepare();
    Setup prepared;
    if (!prepared.Prepare()) {
        std::fprintf(stderr, "%s\n", qPrintable(prepared.error));
        return 1;
    }
    setup = &prepared;
    const int result = environment.Run(argc, argv);
    prepared.writer.close();
    return result;
}
