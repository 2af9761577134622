// The event history on 1 000 000 stored events: the default search (the newest 1000 of every
// sector), an unlimited search, both as the history window runs them (its statement, its rows
// as texts), then the purge of the same million events, all more than three months old
// (goals: the default search under 1 s). The counters give the rows read and the resident
// memory growth of the process over each step.
#include "workstation/events/HistoryQuery.h"
#include "workstation/events/HistoryRows.h"
#include "workstation/sitedb/TdmSite.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int Events = 1000000;

using tess::bench::ResidentMb;

// One site for the three steps, filled once: a million events of four months ago and older,
// spread over the 32 sectors.
tess::bench::BenchSite* Site() {
    static std::unique_ptr<tess::bench::BenchSite> bench;
    static bool filled = false;
    if (!bench) {
        bench = std::make_unique<tess::bench::BenchSite>(QStringLiteral("history"));
        if (!bench->IsOpen())
            return nullptr;
        QSqlQuery query(bench->Site().ConnexionSite());
        filled = query.exec(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE n INTEGER = 0; BEGIN WHILE (n < %1) DO BEGIN "
                "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
                "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, "
                "EVEN_NUM_UTIL, EVEN_NOM_UTIL, EVEN_NUM_BADGE, EVEN_NUM_CENT, EVEN_NOM_CENT, "
                "EVEN_TYP_MODUL, EVEN_NUM_MODUL, EVEN_LIB_MODUL, EVEN_SOCIETES, EVEN_CPT_CENT) "
                "VALUES (DATEADD(-120 - MOD(:n, 200) DAY TO CURRENT_TIMESTAMP), "
                "DATEADD(-120 - MOD(:n, 200) DAY TO CURRENT_TIMESTAMP), MOD(:n, 7), 'SITE', 1, "
                "'Acces autorise', MOD(:n, 30), 'Entree', MOD(:n, 10000), 'Nom ' || MOD(:n, "
                "10000), "
                "'B' || MOD(:n, 20000), 1, 'Centrale 1', 'LECT', MOD(:n, 640), 'Porte ' || MOD(:n, "
                "640), BIN_SHL(1, MOD(:n, 32)), :n); n = n + 1; END END")
                .arg(Events));
        if (!filled)
            fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        else
            bench->Site().ConnexionSite().commit();
    }
    return filled ? bench.get() : nullptr;
}

void Search(benchmark::State& state, bool limited) {
    tess::bench::BenchSite* bench = Site();
    if (!bench) {
        state.SkipWithError("the site database could not be filled");
        return;
    }
    tess::HistorySearch search;
    search.limited = limited;
    search.sectorMask = -1;
    const tess::HistoryQuery::Statement statement =
        tess::HistoryQuery::BuildHistoryQuery(search, {});
    for (auto _ : state) {
        const double before = ResidentMb();
        const QList<QStringList> rows =
            tess::HistoryRows::Read(bench->Site().ConnexionSite(), statement);
        state.counters["memory_growth_mb"] = ResidentMb() - before;
        state.counters["rows"] = double(rows.size());
    }
}

void BM_DefaultSearch(benchmark::State& state) {
    Search(state, true);
}

void BM_UnlimitedSearch(benchmark::State& state) {
    Search(state, false);
}

void BM_PurgeOldEvents(benchmark::State& state) {
    tess::bench::BenchSite* bench = Site();
    if (!bench) {
        state.SkipWithError("the site database could not be filled");
        return;
    }
    for (auto _ : state) {
        QSqlQuery query(bench->Site().ConnexionSite());
        query.prepare(tess::HistoryQuery::PurgeStatement());
        query.addBindValue(tess::HistoryQuery::PurgeMonths);
        if (!query.exec()) {
            state.SkipWithError(query.lastError().text().toStdString().c_str());
            return;
        }
        state.counters["deleted"] = double(query.numRowsAffected());
    }
}

// The default search first on a warm table, as the window opens on it.
BENCHMARK(BM_DefaultSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnlimitedSearch)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PurgeOldEvents)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QApplication app(argc, argv);
    return environment.Run(argc, argv);
}
