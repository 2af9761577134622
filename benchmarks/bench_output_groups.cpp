// The output group editor on a site of 640 input/output modules (10 controllers x 4 buses x 16
// addresses, 5120 outputs, every one labelled): the time to open it (group row, 40 bus reads,
// the labels, the membership, the grid) and to save it with one output of every module checked
// (group row and 640 member rows in one transaction). Goal: under 1 s each.
#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchOutputModuleSite.h"
#include "workstation/access/TfrmGroupeSortiesEdition.h"
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using OutputSite = tess::bench::OutputModuleSite;

OutputSite* shared = nullptr;

std::unique_ptr<tess::TfrmGroupeSortiesEdition> OpenEditor() {
    auto editor = std::make_unique<tess::TfrmGroupeSortiesEdition>(nullptr, &shared->session, 1,
                                                                   shared->context);
    editor->show();
    return editor;
}

void BM_OpenOutputGroupEditor(benchmark::State& state) {
    for (auto _ : state) {
        auto editor = OpenEditor();
        if (editor->AdvStringGrid1->rowCount() != 5120) {
            state.SkipWithError("the grid does not hold the 5120 outputs");
            break;
        }
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void BM_SaveOutputGroupEditor(benchmark::State& state) {
    bool check = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = OpenEditor();
        // Output 1 of every module, then none: each save rewrites the membership.
        for (int row = 0; row < editor->AdvStringGrid1->rowCount(); row += 8)
            editor->AdvStringGrid1->item(row, tess::TfrmGroupeSortiesEdition::ColMember)
                ->setCheckState(check ? Qt::Checked : Qt::Unchecked);
        check = !check;
        state.ResumeTiming();
        editor->btnValider->click();
        state.PauseTiming();
        if (editor->isVisible()) {
            state.SkipWithError("the save was refused");
            break;
        }
        editor.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenOutputGroupEditor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveOutputGroupEditor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OutputSite site;
    qint32 group = 0;
    if (!site.Create() || !site.site.CreateOutputGroup(group) || group != 1) {
        fprintf(stderr, "the site could not be created\n");
        return 1;
    }
    shared = &site;
    const int code = environment.Run(argc, argv);
    shared = nullptr;
    site.Drop();
    return code;
}
