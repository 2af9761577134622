// The reader group list's read (the statement from the member rows, with the member-wise sector
// clause for an operator other than operator 1) on a full site: 640 readers on 10 controllers
// and 255 groups of 16 members each (goal: under 1 s per load, for either operator).
#include "benchmarks/BenchEnvironment.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/access/ListRows.h"
#include "workstation/access/ListWindowParameters.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {

using tess::test::TempSiteDatabase;

constexpr int kReaders = 640;
constexpr int kGroups = 255;
constexpr int kMembers = 16;

TempSiteDatabase* site = nullptr;

bool Fill(TempSiteDatabase& db) {
    if (!db.Connection().transaction())
        return false;
    for (int reader = 0; reader < kReaders; ++reader)
        // Sectors 1 and 2 alternate, so the non-admin below sees some groups and not others.
        if (!db.Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, SOCIETE)"
                     " VALUES (?, ?, ?, ?, ?)",
                     {reader, reader / 64 + 1, (reader % 64) / 16 + 1,
                      QStringLiteral("Lecteur %1").arg(reader), (reader / 16) % 2 ? 2 : 1}))
            return false;
    for (int group = 1; group <= kGroups; ++group) {
        if (!db.Exec("INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE) VALUES (?, ?)",
                     {group, QStringLiteral("Groupe %1").arg(group)}))
            return false;
        for (int m = 0; m < kMembers; ++m)
            if (!db.Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT, HRU_ID) VALUES (?, ?, 0)",
                         {group, ((group - 1) * kMembers + m) % kReaders}))
                return false;
    }
    return db.Connection().commit();
}

void ListLoad(benchmark::State& state) {
    const tess::SiteOperator op{static_cast<qint32>(state.range(0)),
                                static_cast<qint32>(state.range(1))};
    const tess::ListWindowParameters parameters = tess::ListWindowParameters::ReaderGroups();
    QList<tess::ListRow> rows;
    for (auto _ : state) {
        if (tess::ListRows::Read(site->Connection(), parameters, op, rows) != 0) {
            state.SkipWithError("the list's read failed");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(ListLoad)
    ->ArgNames({"operator", "mask"})
    ->Args({1, -1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QCoreApplication app(argc, argv);
    auto db = std::make_unique<TempSiteDatabase>();
    if (!db->Create(0) || !Fill(*db)) {
        std::fprintf(stderr, "site not created: %s\n", qPrintable(db->LastError()));
        return 1;
    }
    site = db.get();
    return environment.Run(argc, argv);
}
