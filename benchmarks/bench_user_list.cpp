// Loading the user list of a full site: 10 000 users with their details, half of them with a
// 20 KB photo, read with the list's statement through `IBDatabase1` as the user list reads them
// (goal: under 3 s, and a memory growth under 150 MB). The counters give the resident memory
// growth of the process over the timed load, and over a first load on a cold engine.
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/UserListQuery.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

constexpr int Users = 10000;

using tess::bench::ResidentMb;

// A 120 x 160 JPEG of noise, about 20 KB as a captured photo is.
QByteArray Photo() {
    QImage image(120, 160, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() & 0xffffff);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

bool Fill(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE n INTEGER = 2; BEGIN WHILE (n <= 10000) DO BEGIN "
            "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (:n, 'U' || :n); "
            "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
            "VALUES (:n, 'Nom' || :n, 'Prenom'); n = n + 1; END END")))
        return false;
    // Every second user gets the photo: one statement, the photo bound once.
    query.prepare(
        QStringLiteral("EXECUTE BLOCK (P BLOB SUB_TYPE 0 = ?) AS DECLARE n INTEGER = 2; BEGIN "
                       "WHILE (n <= 10000) DO BEGIN "
                       "UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_PHOTO = :P WHERE UTI_ID = :n; "
                       "n = n + 2; END END"));
    query.addBindValue(Photo());
    if (!query.exec()) {
        fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

void BM_LoadTenThousandUsers(benchmark::State& state) {
    tess::bench::BenchSite bench(QStringLiteral("userlist"));
    tess::TdmSite& site = bench.Site();
    if (!bench.IsOpen() || !Fill(site.ConnexionSite())) {
        state.SkipWithError("the site database could not be filled");
        return;
    }
    const tess::UserListQuery::Statement statement = tess::UserListQuery::Build(
        tess::UserListSettings{}, tess::SiteOperator{tess::SiteOperator::Administrator, -1});
    // A first load on a cold engine: its growth holds the engine's own page and blob caches,
    // which stay with the open site; it is given apart.
    {
        const double before = ResidentMb();
        QList<tess::UserRow> rows;
        tess::UserListQuery::Read(site.IBDatabase1(), statement, rows);
        state.counters["cold_engine_growth_mb"] = ResidentMb() - before;
    }
    for (auto _ : state) {
        const double before = ResidentMb();
        QList<tess::UserRow> rows;
        const int code = tess::UserListQuery::Read(site.IBDatabase1(), statement, rows);
        state.counters["memory_growth_mb"] = ResidentMb() - before;
        state.counters["users"] = double(rows.size());
        int photos = 0;
        for (const tess::UserRow& row : rows)
            photos += row.photo.isNull() ? 0 : 1;
        state.counters["photos"] = photos;
        if (code != 0 || rows.size() != Users || photos != Users / 2)
            state.SkipWithError(QStringLiteral("read %1 users, %2 photos, code %3")
                                    .arg(rows.size())
                                    .arg(photos)
                                    .arg(code)
                                    .toStdString()
                                    .c_str());
    }
}

BENCHMARK(BM_LoadTenThousandUsers)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return environment.Run(argc, argv);
}
