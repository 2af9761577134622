// Loading the user list of a full site: 10 000 users with their details, half of them with a
// 20 KB photo, read with the list's statement through `IBDatabase1` and shown by the list box's
// model and item painter as the user list shows them, the pictures of the items painted read as
// the view asks for them. The time is the first load on a cold engine until the first items are
// painted with their pictures (goal: under 2 s, and a memory growth of the process of at most
// 100 MB); the counters give its growth and a second, warm load.
#include "workstation/access/ListItemDelegate.h"
#include "workstation/access/ListRowsModel.h"
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/UserListPictures.h"
#include "workstation/users/UserListQuery.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <ctime>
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

// One load of the list as the window makes it: the list's statement read through
// `IBDatabase1`, the list box's model over the rows read, the view painting its first items.
struct Load {
    QList<tess::UserRow> rows;
    int code = -1;
};

// What the list box shows of item `row`, as the user list gives it: the picture from the
// pictures of the items painted, the rest from the row read.
QVariant ItemData(tess::TdmSite& site, tess::UserListPictures& pictures, const Load& load, int row,
                  int role) {
    if (role != tess::ListItemDelegate::PictureRole)
        return tess::UserListQuery::ItemData(load.rows[row], role, false);
    const QPixmap picture = pictures.Picture(site.IBDatabase1(), row);
    return picture.isNull() ? QVariant() : QVariant(picture);
}

// The processor time of the process in milliseconds, all threads (the embedded engine's too):
// on a busy machine the wall time says more about the other programs than about the load.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The milliseconds of the read alone in the last load.
double readMs = 0;

void LoadAndPaint(tess::TdmSite& site, QListView& view, tess::ListRowsModel& model,
                  tess::UserListPictures& pictures, Load& load) {
    const tess::UserListQuery::Statement statement = tess::UserListQuery::Build(
        tess::UserListSettings{}, tess::SiteOperator{tess::SiteOperator::Administrator, -1});
    QElapsedTimer clock;
    clock.start();
    load.code = tess::UserListQuery::Read(site.IBDatabase1(), statement, load.rows);
    readMs = double(clock.nsecsElapsed()) / 1e6;
    QList<qint32> numbers;
    numbers.reserve(load.rows.size());
    for (const tess::UserRow& row : load.rows)
        numbers.append(row.number);
    pictures.Reset(std::move(numbers));
    model.Reset(int(load.rows.size()));
    view.viewport()->grab();
}

// Every user read, and the items painted show a picture exactly for the users given a photo
// (every even number from 2).
void Check(benchmark::State& state, const QListView& view, const Load& load) {
    int painted = 0;
    int pictures = 0;
    bool right = true;
    for (int row = 0; row < load.rows.size(); ++row) {
        const QModelIndex index = view.model()->index(row, 0);
        if (!view.viewport()->rect().intersects(view.visualRect(index)))
            break;
        ++painted;
        const bool shown = index.data(tess::ListItemDelegate::PictureRole).isValid();
        const qint32 number = load.rows[row].number;
        pictures += shown ? 1 : 0;
        right = right && shown == (number >= 2 && number % 2 == 0);
    }
    state.counters["users"] = double(load.rows.size());
    state.counters["items_painted"] = painted;
    state.counters["pictures_painted"] = pictures;
    if (load.code != 0 || load.rows.size() != Users || painted == 0 || pictures == 0 || !right)
        state.SkipWithError(QStringLiteral("read %1 users, %2 of %3 items with pictures, code %4")
                                .arg(load.rows.size())
                                .arg(pictures)
                                .arg(painted)
                                .arg(load.code)
                                .toStdString()
                                .c_str());
}

// The first load of the open site, on a cold engine: what the operator waits for when he opens
// the list. Its growth holds the engine's page and blob caches, which stay with the open site.
void BM_FirstLoad(benchmark::State& state) {
    for (auto _ : state) {
        tess::bench::BenchSite bench(QStringLiteral("userlist"));
        if (!bench.IsOpen() || !Fill(bench.Site().ConnexionSite())) {
            state.SkipWithError("the site database could not be filled");
            return;
        }
        // A site just filled has its pages in the engine's cache: open it again, cold.
        bench.Site().CloseSite();
        if (bench.Site().OpenSite(bench.FileName()) != 1) {
            state.SkipWithError("the site database could not be opened again");
            return;
        }
        Load load;
        const Load* shown = &load;
        tess::UserListPictures pictures;
        tess::ListRowsModel model(
            [&](int row, int role) { return ItemData(bench.Site(), pictures, *shown, row, role); });
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(new tess::ListItemDelegate(&view, 78));
        view.resize(324, 560);
        view.show();
        QCoreApplication::processEvents();
        const double before = ResidentMb();
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = CpuMs();
        LoadAndPaint(bench.Site(), view, model, pictures, load);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["cpu_ms"] = CpuMs() - cpuBefore;
        state.counters["memory_growth_mb"] = ResidentMb() - before;
        state.counters["read_ms"] = readMs;
        Check(state, view, load);
        // A second load, warm, as after a sort or a saved user.
        Load again;
        shown = &again;
        const double beforeAgain = ResidentMb();
        clock.restart();
        LoadAndPaint(bench.Site(), view, model, pictures, again);
        state.counters["warm_load_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["warm_growth_mb"] = ResidentMb() - beforeAgain;
        model.Reset(0);
        pictures.Close(bench.Site().IBDatabase1());
    }
}

BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return environment.Run(argc, argv);
}
