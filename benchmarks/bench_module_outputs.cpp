// The window of the output module outputs on a site of 640 input/output modules (10
// controllers x 4 buses x 16 addresses, 5120 outputs, every one labelled): the time to open it
// (the schedule list, the outputs, the grid) and to save it with one output of every module
// relabelled (the stored rows read again, 640 rows written in one transaction). Goal: under 1 s
// each.
#include "common/platform/MessageSink.h"
#include "workstation/access/AccessContext.h"
#include "workstation/access/TForm_Sorties_4390.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"

#include "benchmarks/BenchEnvironment.h"
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr const char* User = "SYSDBA";
constexpr const char* Password = "masterkey";

class OpenSites : public tess::SiteOpener {
public:
    int OpenSite(const QString&) override { return 1; }
    int CloseSite() override { return 1; }
};

// The site with its 640 modules and their outputs, and operator 1's session.
struct OutputSite {
    QTemporaryDir dir{QDir::tempPath() + "/tessaline-bench-module-outputs-XXXXXX"};
    tess::SiteConnectionSettings settings{dir.path() + '/', User, Password, 0};
    tess::TdmSite site{[this] { return settings; }, tess::SiteSchemaSettings::Defaults()};
    tess::RecordingMessageSink messages;
    tess::TdmApplication application{messages};
    OpenSites sites;
    tess::Session session{application, sites};
    tess::AccessContext context;
    QString fileName;

    bool Create() {
        site.SetOperatorProvider([] {
            return tess::SiteOperator{tess::SiteOperator::Administrator, -1};
        });
        if (!site.CreateSiteDatabase(fileName) ||
            site.InsertSiteRecord(QStringLiteral("Banc"), QDateTime::currentDateTime()) != 1 ||
            site.OpenSite(fileName) != 1)
            return false;
        QSqlDatabase& db = site.ConnexionSite();
        db.transaction();
        QSqlQuery modules(db);
        modules.prepare("INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR) VALUES (?, ?, ?)");
        QSqlQuery outputs(db);
        outputs.prepare(
            "INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID, REF, LIBELLE) VALUES (?, ?, '2', ?)");
        for (int c = 1; c <= 10; ++c)
            for (int b = 1; b <= 4; ++b)
                for (int a = 0; a < 16; ++a) {
                    modules.addBindValue(c);
                    modules.addBindValue(b);
                    modules.addBindValue(a);
                    if (!modules.exec())
                        return false;
                    const int module = 64 * (c - 1) + 16 * (b - 1) + a;
                    for (int o = 1; o <= 8; ++o) {
                        outputs.addBindValue(8 * module + o);
                        outputs.addBindValue(module);
                        outputs.addBindValue(QStringLiteral("Sortie %1").arg(8 * module + o));
                        if (!outputs.exec())
                            return false;
                    }
                }
        if (!db.commit())
            return false;
        session.OperatorRecord().Id = 1;
        session.OperatorRecord().SectorMask = -1;
        context.site = &site;
        context.application = &application;
        context.messages = &messages;
        return true;
    }
};

OutputSite* shared = nullptr;

std::unique_ptr<tess::TForm_Sorties_4390> OpenWindow() {
    auto window =
        std::make_unique<tess::TForm_Sorties_4390>(nullptr, &shared->session, shared->context);
    window->show();
    return window;
}

void BM_OpenModuleOutputs(benchmark::State& state) {
    for (auto _ : state) {
        auto window = OpenWindow();
        if (window->AdvStringGrid1->rowCount() != 5120) {
            state.SkipWithError("the grid does not hold the 5120 outputs");
            break;
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void BM_SaveModuleOutputs(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = OpenWindow();
        // Output 1 of every module gets a label of this round: each save writes 640 rows.
        ++round;
        for (int row = 0; row < window->AdvStringGrid1->rowCount(); row += 8)
            window->AdvStringGrid1CellValidate(row, tess::TForm_Sorties_4390::ColLabel,
                                               QStringLiteral("Tour %1").arg(round));
        state.ResumeTiming();
        window->btnValider->click();
        state.PauseTiming();
        if (window->isVisible()) {
            state.SkipWithError("the save was refused");
            break;
        }
        window.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenModuleOutputs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveModuleOutputs)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OutputSite site;
    if (!site.Create()) {
        fprintf(stderr, "the site could not be created\n");
        return 1;
    }
    shared = &site;
    const int code = environment.Run(argc, argv);
    shared = nullptr;
    site.site.CloseSite();
    int connected = 0;
    site.site.DropSiteDatabase(site.fileName, connected);
    return code;
}
