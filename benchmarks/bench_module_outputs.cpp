// The window of the output module outputs on a site of 640 input/output modules (10
// controllers x 4 buses x 16 addresses, 5120 outputs, every one labelled): the time to open it
// (the schedule list, the outputs, the grid) and to save it with one output of every module
// relabelled (the stored rows read again, 640 rows written in one transaction). Goal: under 1 s
// each.
#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchOutputModuleSite.h"
#include "workstation/access/TForm_Sorties_4390.h"
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using OutputSite = tess::bench::OutputModuleSite;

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
    site.Drop();
    return code;
}
