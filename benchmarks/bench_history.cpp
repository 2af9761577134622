// The event history window on 1 000 000 stored events of the 32 sectors, driven as an operator
// does: the default search it opens on (the newest 1000), a search without limit (the time
// until its first rows are painted, then until every row is read in the background, and the
// memory growth of the process once they are all held; then the same search read whole at
// once, as an export reads it, for comparison), the spreadsheet export of those rows
// (the peak memory growth of the process while it writes), then the purge of the same million
// events, all more than three months old. Goals: the default search under 1 s; the first rows
// of the search without limit under 1 s and its growth at most 300 MB; the export's peak growth
// at most 300 MB.
#include "common/platform/LocalTimeZone.h"
#include "common/platform/MessageSink.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/events/HistoryQuery.h"
#include "workstation/events/HistoryTableModel.h"
#include "workstation/events/TfrmHistorique.h"
#include "workstation/sitedb/TdmSite.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Events = 1000000;

using tess::bench::ResidentMb;

// The peak resident memory of the process in megabytes since the last `ResetPeak`.
double PeakMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Makes the peak the present resident memory.
void ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A million events of four months ago and older, spread over the 32 sectors, which all exist.
bool Fill(QSqlDatabase& db) {
    QSqlQuery query(db);
    const bool filled =
        query.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE n INTEGER = 2; BEGIN WHILE (n <= 32) DO BEGIN "
            "INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (:n, 'Secteur ' || :n, 'O'); "
            "n = n + 1; END END")) &&
        query.exec(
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
    return filled;
}

// The site and the window, made by main and gone before the application object.
tess::bench::BenchSite* site = nullptr;
tess::TfrmHistorique* window = nullptr;
tess::RecordingMessageSink messages;

// Runs a search of the window as "Lancer la recherche" does and paints the grid's first rows;
// the seconds until they were painted.
double SearchAndPaint(bool limited) {
    QElapsedTimer clock;
    clock.start();
    window->LimitResultsCheckBox->setChecked(limited);
    window->RunHistoryQuery();
    window->DBAdvGrid1->viewport()->grab();
    return double(clock.nsecsElapsed()) / 1e9;
}

void BM_DefaultSearch(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = SearchAndPaint(true);
        state.SetIterationTime(seconds);
        window->Model()->FetchAll();
        state.counters["rows"] = double(window->Model()->rowCount());
    }
}

void BM_UnlimitedSearch(benchmark::State& state) {
    for (auto _ : state) {
        // The grid of the default search is emptied first, so the growth is the search's own.
        window->Model()->Clear();
        const double before = ResidentMb();
        const double firstRows = SearchAndPaint(false);
        state.SetIterationTime(firstRows);
        state.counters["first_rows_ms"] = firstRows * 1000;
        state.counters["first_rows_growth_mb"] = ResidentMb() - before;
        // The rest comes between the window's events, as the operator looks at the first rows.
        QElapsedTimer clock;
        clock.start();
        while (window->Model()->Reading())
            QCoreApplication::processEvents();
        state.counters["all_rows_s"] = firstRows + double(clock.nsecsElapsed()) / 1e9;
        state.counters["memory_growth_mb"] = ResidentMb() - before;
        state.counters["rows"] = double(window->Model()->rowCount());
        if (window->Model()->rowCount() != Events || !messages.Messages().empty())
            state.SkipWithError("the search did not show every event");
        // The same search read whole at once, as before an export, with no view to tell between
        // slices: what the reading in the background is to be compared with.
        clock.restart();
        window->RunHistoryQuery();
        window->Model()->FetchAll();
        state.counters["one_read_s"] = double(clock.nsecsElapsed()) / 1e9;
        if (window->Model()->rowCount() != Events)
            state.SkipWithError("the search read at once did not hold every event");
    }
}

void BM_SpreadsheetExport(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("historique.xlsx"));
    window->ChooseExportFile = [path](tess::HistoryExports::Format) { return path; };
    for (auto _ : state) {
        ResetPeak();
        const double before = ResidentMb();
        window->acExportXLSExecute();
        state.counters["peak_growth_mb"] = PeakMb() - before;
        state.counters["file_mb"] = double(QFileInfo(path).size()) / 1048576.0;
        if (!QFileInfo::exists(path) || !messages.Messages().empty())
            state.SkipWithError("the workbook was not written");
    }
    QFile::remove(path);
}

void BM_PurgeOldEvents(benchmark::State& state) {
    for (auto _ : state) {
        QSqlQuery query(site->Site().ConnexionSite());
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
BENCHMARK(BM_DefaultSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_UnlimitedSearch)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_SpreadsheetExport)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PurgeOldEvents)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // As the workstation's main does.
    tess::SettleLocalTimeZone();
    tess::bench::BenchEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The site and the window end here, while the application and the engine's lock folder
    // still exist: the site's database is dropped and nothing is left in the temporary folder.
    tess::bench::BenchSite bench(QStringLiteral("history"));
    if (!bench.IsOpen() || !Fill(bench.Site().ConnexionSite())) {
        fprintf(stderr, "the site database could not be filled\n");
        return 1;
    }
    site = &bench;
    tess::HistoryWindowServices services;
    services.site = [&bench] { return bench.Site().ConnexionSite(); };
    services.operatorSectors = [](qint32) { return qint32(-1); };
    services.messages = &messages;
    tess::FicheOperateur administrator;
    administrator.Id = 1;
    int code = 0;
    {
        tess::TfrmHistorique history(nullptr, administrator, services);
        history.resize(1000, 700);
        // Opens on the default search, as the home window shows it.
        history.show();
        window = &history;
        code = environment.Run(argc, argv);
        window = nullptr;
    }
    site = nullptr;
    return code;
}
