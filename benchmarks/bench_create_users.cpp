// Cost of creating users through `TdmSite::CreateUser` (creation procedure, then the details
// row) as the user table fills up to 10 000 users on embedded Firebird. The goal is a cost per
// user that stays flat: the counters give the mean cost of each block of 1000 creations and
// the ratio of the last block to the first, in elapsed time and in the process's CPU time (the
// second is the steadier on a machine whose disk is shared with other work, since the commits
// wait for the disk).
#include "common/firebird/FirebirdEnvironment.h"
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"

#include "benchmarks/BenchEnvironment.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr const char* User = "SYSDBA";
constexpr const char* Password = "masterkey";
constexpr int Users = 10000;
constexpr int Block = 1000;

// CPU time of the whole process (the embedded engine's own threads included), in ms.
double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_CreateTenThousandUsers(benchmark::State& state) {
    QTemporaryDir dir(QDir::tempPath() + "/tessaline-bench-users-XXXXXX");
    const tess::SiteConnectionSettings settings{dir.path() + '/', User, Password, 0};
    tess::TdmSite site([settings] { return settings; }, tess::SiteSchemaSettings::Defaults());
    site.SetOperatorProvider([] {
        return tess::SiteOperator{tess::SiteOperator::Administrator, -1};
    });

    for (auto _ : state) {
        state.PauseTiming();
        QString fileName;
        if (!site.CreateSiteDatabase(fileName) ||
            site.InsertSiteRecord(QStringLiteral("Banc"), QDateTime::currentDateTime()) != 1 ||
            site.OpenSite(fileName) != 1) {
            state.SkipWithError("the site database could not be created");
            break;
        }
        state.ResumeTiming();

        // User 1 comes with the site: the creations give 2 to 10 000.
        QElapsedTimer block;
        double blockCpuStart = ProcessCpuMs();
        double firstBlockMs = 0;
        double lastBlockMs = 0;
        double firstBlockCpuMs = 0;
        double lastBlockCpuMs = 0;
        block.start();
        for (int i = 1; i < Users; ++i) {
            qint32 number = 0;
            if (!site.CreateUser(number) || number != i + 1) {
                state.SkipWithError("a user could not be created");
                return;
            }
            if (i % Block == 0 || i == Users - 1) {
                const int usersInBlock = i % Block == 0 ? Block : (Users - 1) % Block;
                const double ms = block.nsecsElapsed() / 1e6 / usersInBlock;
                const double cpuNow = ProcessCpuMs();
                const double cpuMs = (cpuNow - blockCpuStart) / usersInBlock;
                const int blockIndex = (i - 1) / Block;
                state.counters["ms_per_user_block_" + std::to_string(blockIndex)] = ms;
                state.counters["cpu_ms_per_user_block_" + std::to_string(blockIndex)] = cpuMs;
                if (blockIndex == 0) {
                    firstBlockMs = ms;
                    firstBlockCpuMs = cpuMs;
                }
                lastBlockMs = ms;
                lastBlockCpuMs = cpuMs;
                block.restart();
                blockCpuStart = cpuNow;
            }
        }
        state.counters["last_to_first_ratio"] = lastBlockMs / firstBlockMs;
        state.counters["cpu_last_to_first_ratio"] = lastBlockCpuMs / firstBlockCpuMs;

        state.PauseTiming();
        site.CloseSite();
        int connected = 0;
        site.DropSiteDatabase(fileName, connected);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CreateTenThousandUsers)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QCoreApplication app(argc, argv);
    const int code = environment.Run(argc, argv);
    return code;
}
