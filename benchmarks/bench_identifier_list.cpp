// The identifier list of a full site: 40 000 identifiers, a quarter of them held, listed with the
// list's statement (newest first) and turned into the list's items, then each typed-filter
// change (the client-side prefix over the rows listed, the items rebuilt) (goal: under 1 s each).
#include "workstation/access/ListItemDelegate.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/IdentifierListQuery.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

namespace {

constexpr int Identifiers = 40000;

bool Fill(QSqlDatabase& db) {
    QSqlQuery query(db);
    return query.exec(QStringLiteral(
               "EXECUTE BLOCK AS DECLARE n INTEGER = 2; BEGIN WHILE (n <= 10000) DO BEGIN "
               "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (:n, 'U' || :n); "
               "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
               "VALUES (:n, 'Nom' || :n, 'Prenom'); n = n + 1; END END")) &&
           query.exec(QStringLiteral(
               "EXECUTE BLOCK AS DECLARE n INTEGER = 0; BEGIN WHILE (n < 40000) DO BEGIN "
               "INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, UTI_ID, BDG_SOCIETES) "
               "VALUES (10000000 + :n, MOD(:n, 3), MOD(:n, 5), "
               "IIF(MOD(:n, 4) = 0, 2 + MOD(:n, 9999), NULL), 1); n = n + 1; END END"));
}

// The items as the list window makes them: number, status line, holder's names.
void ShowItems(QStandardItemModel& model, const QList<tess::IdentifierRow>& rows,
               const QList<int>& shown) {
    model.clear();
    for (const int i : shown) {
        const tess::IdentifierRow& row = rows[i];
        auto* item = new QStandardItem(row.number);
        const tess::IdentifierItemInfo info =
            tess::IdentifierListQuery::ItemInfo(row.type, row.status);
        item->setData(info.text, tess::ListItemDelegate::InfoRole);
        if (info.red)
            item->setData(QColor(Qt::red), tess::ListItemDelegate::InfoColourRole);
        item->setData(tess::IdentifierListQuery::Notes(row), tess::ListItemDelegate::NotesRole);
        item->setData(row.id, tess::ListItemDelegate::IdRole);
        model.appendRow(item);
    }
}

// The list reads on a connection of its own, as the window does.
QSqlDatabase* list = nullptr;
QList<tess::IdentifierRow> listed;

// The opening is timed once before the benchmarks run (see main): listed and items.
double openingMs = 0;

void BM_OpenIdentifierList(benchmark::State& state) {
    for (auto _ : state) {
        QStandardItemModel model;
        ShowItems(model, listed, tess::IdentifierListQuery::Matching(listed, QString()));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["opening_ms"] = openingMs;
    state.counters["identifiers"] = double(listed.size());
}

void BM_TypedFilterChange(benchmark::State& state) {
    const QStringList typed{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("1003"),
                            QStringLiteral("10031"), QString()};
    int step = 0;
    for (auto _ : state) {
        QStandardItemModel model;
        const QString digits = tess::IdentifierListQuery::Digits(typed[step++ % typed.size()]);
        ShowItems(model, listed, tess::IdentifierListQuery::Matching(listed, digits));
        benchmark::DoNotOptimize(model.rowCount());
    }
}

BENCHMARK(BM_OpenIdentifierList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypedFilterChange)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tess::bench::BenchSite bench(QStringLiteral("identifierlist"));
    if (!bench.IsOpen() || !Fill(bench.Site().ConnexionSite())) {
        fprintf(stderr, "the site database could not be filled\n");
        return 1;
    }
    int code = 1;
    {
        QSqlDatabase db = tess::TdmSite::AddSiteConnection(QStringLiteral("identifier_list"));
        bench.Site().CopyConnectionParams(db);
        if (!db.open()) {
            fprintf(stderr, "the list's connection could not be opened\n");
            return 1;
        }
        list = &db;
        QElapsedTimer timer;
        timer.start();
        const int read_code = tess::IdentifierListQuery::Read(
            db, tess::IdentifierListQuery::Build(0, 0, tess::SiteOperator{1, -1}), listed);
        {
            QStandardItemModel model;
            ShowItems(model, listed, tess::IdentifierListQuery::Matching(listed, QString()));
        }
        openingMs = double(timer.elapsed());
        if (read_code != 0 || listed.size() != Identifiers) {
            fprintf(stderr, "read %d identifiers, code %d\n", int(listed.size()), read_code);
            return 1;
        }
        code = environment.Run(argc, argv);
        list = nullptr;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("identifier_list"));
    return code;
}
