// Opening the operator editor for operator 1, in his own session, with 100 000 journal entries
// in the application database on embedded Firebird: construction, first show with every tab
// filled (goal: shown within 1 s).
#include "common/platform/MessageSink.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/operators/OperatorJournalModel.h"
#include "workstation/operators/OperatorStore.h"
#include "workstation/operators/TdlgOperateurEdition.h"

#include "benchmarks/BenchApplication.h"
#include "benchmarks/BenchEnvironment.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Times the opening of an operator's editor over a large journal, and separately the journal read
// and the table fill it depends on. main prepares the folders, the Qt platform and Firebird, then
// has Setup install and fill the database and log the operator in. The benchmarks reach that state
// through one shared pointer, so they can run only after main has set it.
constexpr int JournalEntries = 100000;
constexpr double GoalSeconds = 1.0;

// Meets the session's need for a site opener without a site: both calls just return 1.
class OpenAlways : public tess::SiteOpener {
public:
    int OpenSite(const QString&) override { return 1; }
    int CloseSite() override { return 1; }
};

// The session is built on the application and the opener, so both are declared before it and
// destroyed after it.
struct Setup {
    tess::RecordingMessageSink sink;
    OpenAlways sites;
    std::unique_ptr<tess::TdmApplication> app;
    std::unique_ptr<tess::Session> session;
    QString error;

    bool Prepare() {
        app = tess::bench::InstallApplicationDatabase(sink, error);
        if (!app)
            return false;
        // Journal entries one second apart, with and without parameters, over ten sites.
        QSqlQuery query(app->cnxApplication());
        // A single block fills the table inside the server, sparing a round trip per row. Row 0
        // gets action 87, 'Site 0', 'Operateur 0' and 'Porte 0'; row 13 gets action 79, 'Site 3',
        // 'Operateur 6', a time of 00:00:13 and NULL parameters.
        if (!query.exec(
                QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE n INTEGER = 0; BEGIN WHILE (n < %1) DO BEGIN "
                    "INSERT INTO JOURNAL (ACTION_ID, SITE, DATETIME, OPR_NAME, ACTION_PARAMETERS) "
                    "VALUES (IIF(MOD(:n, 2) = 0, 87, 79), 'Site ' || MOD(:n, 10), "
                    "DATEADD(:n SECOND TO TIMESTAMP '2026-01-01 00:00:00'), 'Operateur ' || "
                    "MOD(:n, 7), IIF(MOD(:n, 2) = 0, 'Porte ' || :n, NULL)); n = n + 1; END END")
                    .arg(JournalEntries))) {
            error = query.lastError().text();
            return false;
        }
        app->cnxApplication().commit();
        session = std::make_unique<tess::Session>(*app, sites);
        return app->LoadOperator(1, session->OperatorRecord());
    }
};

Setup* setup = nullptr;

// The slowest time is taken before the dialog is destroyed, whereas the library's own time per
// iteration includes that destruction.
void BM_OpenOperatorEditorWithFullJournal(benchmark::State& state) {
    double slowest = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The last argument supplies a default-constructed, invalid connection.
        tess::TdlgOperateurEdition dialog(nullptr, setup->session.get(), 1, *setup->app,
                                          setup->sink, [] { return QSqlDatabase(); });
        dialog.show();
        // Handles the events that show() left pending, so that their work counts in the measured
        // time.
        QApplication::processEvents();
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e9);
        rows = dialog.Journal().EntryCount();
    }
    state.counters["journal_rows"] = rows;
    state.counters["slowest_s"] = slowest;
    state.counters["goal_s"] = GoalSeconds;
    // The row count comes first: a quick opening proves nothing if the journal is incomplete.
    if (rows != JournalEntries)
        state.SkipWithError("the journal was not read whole");
    else if (slowest > GoalSeconds)
        state.SkipWithError("the editor took more than 1 s to show");
}
BENCHMARK(BM_OpenOperatorEditorWithFullJournal)->Unit(benchmark::kMillisecond)->Iterations(5);

// Its two parts: the journal's read, and the table's fill from the rows read.
void BM_ReadJournal(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tess::OperatorStore(setup->app->cnxApplication()).ReadJournal().size());
}
BENCHMARK(BM_ReadJournal)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FillJournalTable(benchmark::State& state) {
    // Read once, outside the loop, so that the fill alone is timed.
    const QList<tess::TJournalEntry> entries =
        tess::OperatorStore(setup->app->cnxApplication()).ReadJournal();
    tess::OperatorJournalModel model;
    for (auto _ : state)
        model.Fill(entries);
}
BENCHMARK(BM_FillJournalTable)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // The registry, data folder and runtime folder of this run, away from the machine's own.
    QTemporaryDir scratch(QDir::tempPath() + "/tessaline-bench-operators-XXXXXX");
    tess::bench::UseScratchFolders(scratch);
    // Qt picks its platform when QApplication is constructed, so this must come before it; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tess::bench::BenchEnvironment environment;
    QApplication application(argc, argv);
    tess::FirebirdEnvironment::Prepare();

    Setup prepared;
    if (!prepared.Prepare()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(prepared.error));
        return 1;
    }
    setup = &prepared;
    const int result = environment.Run(argc, argv);
    // The session goes before the application it was built on.
    prepared.session.reset();
    prepared.app.reset();
    return result;
}
