// The identifier list of a full site: 40 000 identifiers, a quarter of them held. The opening
// (the window's own connection opened, the list's statement read, newest first, the list box's
// first items painted), then each typed-filter change (the client-side prefix over the rows
// listed, the items shown again) (goal: under 1 s each).
#include "workstation/access/ListItemDelegate.h"
#include "workstation/access/ListRowsModel.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/IdentifierListQuery.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QSqlQuery>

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

// The list box as the window shows it: its model over the rows shown, the item painter.
struct ListBox {
    QList<tess::IdentifierRow> listed;
    QList<int> shown;
    tess::ListRowsModel model{[this](int row, int role) {
        return tess::IdentifierListQuery::ItemData(listed[shown[row]], role);
    }};
    QListView view;

    ListBox() {
        view.setModel(&model);
        view.setItemDelegate(new tess::ListItemDelegate(&view));
        view.resize(294, 560);
        view.show();
        QCoreApplication::processEvents();
    }
    // The rows matching `digits` shown, the first items painted.
    void Show(const QString& digits) {
        shown = tess::IdentifierListQuery::Matching(listed, digits);
        model.Reset(int(shown.size()));
        view.viewport()->grab();
    }
};

ListBox* box = nullptr;

// The opening as the window does it: its own connection opened, the list's statement (newest
// first) read, the connection closed again, the items shown.
void BM_OpenIdentifierList(benchmark::State& state) {
    for (auto _ : state) {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("identifier_list"), false);
        int code = -1;
        if (db.open())
            code = tess::IdentifierListQuery::Read(
                db, tess::IdentifierListQuery::Build(0, 0, tess::SiteOperator{1, -1}), box->listed);
        db.close();
        box->Show(QString());
        if (code != 0 || box->listed.size() != Identifiers) {
            state.SkipWithError(QStringLiteral("read %1 identifiers, code %2")
                                    .arg(box->listed.size())
                                    .arg(code)
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
    state.counters["identifiers"] = double(box->listed.size());
}

void BM_TypedFilterChange(benchmark::State& state) {
    const QStringList typed{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("1003"),
                            QStringLiteral("10031"), QString()};
    int step = 0;
    for (auto _ : state) {
        box->Show(tess::IdentifierListQuery::Digits(typed[step++ % typed.size()]));
        benchmark::DoNotOptimize(box->model.rowCount());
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
        ListBox list;
        box = &list;
        code = environment.Run(argc, argv);
        box = nullptr;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("identifier_list"));
    return code;
}
