// The equipment tree of a fully equipped site: 10 controllers of 4 buses, each bus with 8
// reader modules (16 readers) and 16 output modules, 1650 nodes. Measures one rebuild of the
// window's tree (the controllers, 40 reader reads, 40 module reads, the nodes). Goal: under
// 200 ms.
#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include "common/platform/MessageSink.h"
#include "workstation/access/AccessContext.h"
#include "workstation/access/TfrmEquipement.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Ten controllers, 40 buses and, on each bus, 8 reader modules counted with their two readers (8 *
// 3) plus 16 output modules: 10 + 40 + 40 * 40 = 1650. Must change together with the loops of
// `Equip`, whose 1290 rows leave out the 40 buses and 320 reader modules.
constexpr int Nodes = 10 + 10 * 4 + 10 * 4 * (8 * 3 + 16);

bool Equip(tess::TdmSite& site) {
    QSqlDatabase& db = site.ConnexionSite();
    // One transaction for all the rows, so they are committed once, at the end.
    db.transaction();
    QSqlQuery controllers(db);
    controllers.prepare("INSERT INTO CENTRALES (CONFIG_NUM, CONFIG_REF) VALUES (?, '6170')");
    QSqlQuery readers(db);
    readers.prepare("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, REF) "
                    "VALUES (?, ?, ?, ?, '2')");
    QSqlQuery modules(db);
    modules.prepare("INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR) VALUES (?, ?, ?)");
    for (int c = 1; c <= 10; ++c) {
        // Values are bound by position: the order of the calls must follow the columns of the
        // INSERT, and each exec makes the next binding start again at the first.
        controllers.addBindValue(c);
        if (!controllers.exec())
            return false;
        for (int b = 1; b <= 4; ++b) {
            for (int r = 0; r < 16; ++r) {
                // Unique over the whole site, from 0 to 639: controller 2, bus 3, r = 5 gives 64 +
                // 32 + 5 = 101.
                const int number = 64 * (c - 1) + 16 * (b - 1) + r;
                readers.addBindValue(number);
                readers.addBindValue(c);
                readers.addBindValue(b);
                readers.addBindValue(QStringLiteral("Lecteur %1").arg(number));
                if (!readers.exec())
                    return false;
            }
            for (int a = 0; a < 16; ++a) {
                modules.addBindValue(c);
                modules.addBindValue(b);
                modules.addBindValue(a);
                if (!modules.exec())
                    return false;
            }
        }
    }
    return db.commit();
}

int CountNodes(const QTreeWidget& tree) {
    int count = 0;
    // The iterator takes only a non-const tree; the loop changes nothing in it. Without flags it
    // visits collapsed and hidden items too.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
        ++count;
    return count;
}

// Lent by main, which owns the window, since a benchmark function receives only its state; null
// outside the run.
tess::TfrmEquipement* shared = nullptr;

void BM_RebuildEquipmentTree(benchmark::State& state) {
    for (auto _ : state) {
        shared->Reload();
        // The count walks the whole tree, so it is kept out of the measured time.
        state.PauseTiming();
        if (CountNodes(*shared->TreeView1) != Nodes) {
            state.SkipWithError("the tree does not hold every node");
            break;
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_RebuildEquipmentTree)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    // Must precede the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int code = 1;
    {
        // The inner block destroys the window first, then the context and the sink and site it
        // points to, all while the application still exists.
        tess::bench::BenchSite site(QStringLiteral("equipment"));
        if (!site.IsOpen() || !Equip(site.Site())) {
            fprintf(stderr, "the site could not be equipped\n");
            return 1;
        }
        tess::RecordingMessageSink messages;
        tess::AccessContext context;
        context.site = &site.Site();
        context.messages = &messages;
        auto window = std::make_unique<tess::TfrmEquipement>(nullptr, nullptr, context);
        window->show();
        shared = window.get();
        code = environment.Run(argc, argv);
        shared = nullptr;
    }
    return code;
}
