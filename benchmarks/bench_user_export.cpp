// The user export of a full site: 10 000 users, 20 000 identifiers, every user holding three
// identifier numbers (by number or by id), read, looked up and written as the export window
// writes its file (goal: under 5 s).
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/UserExportFile.h"
#include "workstation/users/UserExportLines.h"
#include "workstation/users/UserExportQuery.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The row count a complete read must return: the 9 999 users Fill adds (2 to 10 000) plus user 1,
// which it expects the site to hold already.
constexpr int Users = 10000;

// Both loops run in the server as one statement, so no client round trip is made per row. The
// identifiers go in first because the user loop looks up their BDG_ID. The integer division (n +
// 1) / 2 gives each user two in a row: N3 and N4 both go to user 2, who then stores 'N3', 'N4' and
// the id of N4.
bool Fill(QSqlDatabase& db) {
    QSqlQuery query(db);
    // Identifiers 'N1' to 'N20000'; user n holds N(2n-1) by number, N(2n) by number and the id
    // of N(2n) as his third number.
    const bool ok = query.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE n INTEGER = 1; DECLARE id BIGINT; BEGIN "
        "WHILE (n <= 20000) DO BEGIN "
        "INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, UTI_ID) VALUES (0, 'N' || :n, "
        "(:n + 1) / 2); n = n + 1; END "
        "n = 2; WHILE (n <= 10000) DO BEGIN "
        "SELECT BDG_ID FROM T_BADGES_BDG WHERE BDG_NUMERO = 'N' || (2 * :n) INTO :id; "
        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, BDG_NUMERO1, BDG_NUMERO2, "
        "BDG_NUMERO3) VALUES (:n, 'U' || :n, 'N' || (2 * :n - 1), 'N' || (2 * :n), :id); "
        "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM, IFU_LIBRE1) "
        "VALUES (:n, 'Nom' || :n, 'Prénom', 'Société'); n = n + 1; END END"));
    if (!ok)
        fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
    return ok;
}

// Creating and filling the site happens before the loop, so only reading, line building and
// writing are timed.
void BM_ExportTenThousandUsers(benchmark::State& state) {
    tess::bench::BenchSite bench(QStringLiteral("export"));
    tess::TdmSite& site = bench.Site();
    if (!bench.IsOpen() || !Fill(site.ConnexionSite())) {
        state.SkipWithError("the site database could not be filled");
        return;
    }
    const tess::SiteOperator op{tess::SiteOperator::Administrator, -1};
    // One flag per column, all set. The header and the user lines take the same list, which keeps
    // their columns aligned.
    const QList<bool> exported(tess::UserExportLines::ColumnCount, true);
    const QString path = bench.FilePath(QStringLiteral("users.csv"));
    for (auto _ : state) {
        QSqlDatabase& db = site.IBDatabase1();
        QStringList captions;
        tess::UserExportQuery::ReadFreeFieldCaptions(db, captions);
        QList<QByteArray> lines{
            tess::UserExportLines::HeaderLine(tess::UserExportLines::Titles(captions), exported)};
        QList<tess::UserExportRow> rows;
        tess::UserExportIdentifiers identifiers;
        // Zero means success for both reads; the identifiers are not read if the rows failed.
        if (tess::UserExportQuery::Read(db, op, rows) != 0 ||
            tess::UserExportQuery::ReadIdentifiers(db, identifiers) != 0) {
            state.SkipWithError("the export rows could not be read");
            break;
        }
        // The identifiers were loaded once above, and UserLine is handed them with no connection.
        for (const tess::UserExportRow& row : rows)
            lines << tess::UserExportLines::UserLine(row, identifiers, exported);
        // The count is checked before writing, so a short read ends as an error instead of a
        // flattering time.
        if (rows.size() != Users || !tess::UserExportFile(path).Write(lines)) {
            state.SkipWithError("the export could not be written");
            break;
        }
        state.counters["users"] = double(rows.size());
        state.counters["file_kb"] = double(QFileInfo(path).size()) / 1024.0;
    }
}

BENCHMARK(BM_ExportTenThousandUsers)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Declared before the application object, so it is destroyed after it.
    tess::bench::BenchEnvironment environment;
    QCoreApplication app(argc, argv);
    return environment.Run(argc, argv);
}
