// Time to create a site database with its whole schema, the way the site wizard does it: free
// name, file creation, every statement of the creation script. Each iteration makes a new file
// in a temporary folder; the drop afterwards is not timed.
#include "common/firebird/FirebirdEnvironment.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "workstation/sitedb/SiteSchema.h"

#include "benchmarks/BenchEnvironment.h"
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr const char* User = "SYSDBA";
constexpr const char* Password = "masterkey";

void BM_CreateSiteDatabase(benchmark::State& state) {
    QTemporaryDir dir(QDir::tempPath() + "/tessaline-bench-XXXXXX");
    const QString location = dir.path() + '/';
    const int languageOffset = static_cast<int>(state.range(0));
    const tess::SiteSchemaSettings settings = tess::SiteSchemaSettings::Defaults();
    for (auto _ : state) {
        QString fileName;
        bool created = false;
        {
            QSqlDatabase connection = QSqlDatabase::addDatabase("QIBASE", "bench");
            created = tess::SiteDatabaseFiles::CreateSiteDatabase(
                connection, location, User, Password, languageOffset, fileName, settings);
            connection.close();
        }
        QSqlDatabase::removeDatabase("bench");

        state.PauseTiming();
        if (!created) {
            state.SkipWithError("the site database could not be created");
            break;
        }
        int connected = 0;
        tess::SiteDatabaseFiles::DropSiteDatabase(location, fileName, User, Password, connected);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CreateSiteDatabase)
    ->Arg(tess::SiteSchema::FrenchOffset)
    ->Arg(tess::SiteSchema::SpanishOffset)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QCoreApplication app(argc, argv);
    const int code = environment.Run(argc, argv);
    return code;
}
