// One refresh of the home window (`MajAccueil`) for an operator with his own rights and an
// open site: the number of SQL statements it executes (goal: at most 40) and its time. The
// statements are counted where every one of them goes: the Firebird client's execute calls,
// which this program interposes (ExecuteCounter).
#include "benchmarks/BenchApplication.h"
#include "benchmarks/ExecuteCounter.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/MessageSink.h"
#include "common/platform/Registry.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TfrmAccueil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Both calls answer 1 without opening anything, so the session's site calls need no site database
// behind them.
class OpenAlways : public tess::SiteOpener {
public:
    int OpenSite(const QString&) override { return 1; }
    int CloseSite() override { return 1; }
};

// Member order matters: destruction runs in reverse, so the window goes before the application,
// site opener and sink that it was built on.
struct Setup {
    tess::RecordingMessageSink sink;
    OpenAlways sites;
    std::unique_ptr<tess::TdmApplication> app;
    std::unique_ptr<tess::TfrmAccueil> home;
    QString error;

    bool Prepare() {
        app = tess::bench::InstallApplicationDatabase(sink, error);
        if (!app)
            return false;
        // An operator with rights of his own (type 4) on half the tiles, and a site.
        QSqlQuery query(app->cnxApplication());
        query.exec("insert into T_OPERATEURS_OPR (OPR_ID, OPR_NOM, OPR_GROUPE, OPR_CODE, "
                   "SECTEURS) values (40, 'Perso', 4, '40', -1)");
        // The values alternate from the first key on: 1, 31, 1, 31, and so on. Each key gets a
        // row, and neighbouring tiles differ in their value.
        int i = 0;
        for (const QString& key :
             tess::TfrmAccueil::GatedTiles + QStringList{"home_sites", "home_operators"}) {
            query.prepare("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values "
                          "(40, ?, ?)");
            query.addBindValue(key);
            query.addBindValue(i++ % 2 ? 31 : 1);
            query.exec();
        }
        QDateTime stamp;
        app->AddSite(QStringLiteral("Siege"), QStringLiteral("S1.FDB"), stamp);
        // Committed before the window and the session exist, so that whatever transaction they
        // read in can see the operator, his rights and the site.
        app->cnxApplication().commit();

        home = std::make_unique<tess::TfrmAccueil>(*app, sites, sink);
        // The session has to be in place first: LoadOperator fills the record that belongs to the
        // current session, and the site is then opened through that same session.
        app->SetCurrentSession(std::make_unique<tess::Session>(*app, sites));
        app->LoadOperator(40, app->CurrentSession()->OperatorRecord());
        app->CurrentSession()->OpenSite(QStringLiteral("Siege"), QStringLiteral("S1.FDB"));
        return true;
    }
};

// The benchmark function receives only its state, so main hands it the prepared window through
// this pointer before the run.
Setup* setup = nullptr;

void BM_HomeRefresh(benchmark::State& state) {
    long statements = 0;
    for (auto _ : state) {
        // The counter keeps running across refreshes, so the cost of one is a difference: 120
        // before and 155 after give 35. Only the last iteration's figure is kept and reported.
        const long before = tess::bench::executedStatements.load();
        setup->home->MajAccueil();
        statements = tess::bench::executedStatements.load() - before;
    }
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["goal"] = 40;
    std::fprintf(stderr, "statements in one refresh: %ld\n", statements);
    // Exactly 40 statements still pass; 41 mark the benchmark as failed.
    if (statements > 40)
        state.SkipWithError("more than 40 statements in one refresh");
}

BENCHMARK(BM_HomeRefresh)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir scratch(QDir::tempPath() + "/tessaline-bench-home-XXXXXX");
    tess::bench::UseScratchFolders(scratch);
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(scratch.path() + "/lock"));
    if (qEnvironmentVariableIsEmpty("TESSALINE_FIREBIRD_ROOT"))
        qputenv("TESSALINE_FIREBIRD_ROOT", TESSALINE_FIREBIRD_ROOT_BENCH);
    // Must come before QApplication, whose constructor picks the platform plugin. A value already
    // set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tess::FirebirdEnvironment::Prepare();

    // Declared after the QApplication and thus destroyed before it, since widgets cannot outlive
    // it.
    Setup prepared;
    if (!prepared.Prepare()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(prepared.error));
        return 1;
    }
    setup = &prepared;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window holds a reference to the application object, so it is released first.
    prepared.home.reset();
    prepared.app.reset();
    return 0;
}
