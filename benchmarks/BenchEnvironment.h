#pragma once

// What every benchmark program sets up before its application object: the programs' own
// Firebird configuration root and a lock folder of its own, away from the machine's running
// programs; then the Google Benchmark run.

#include "common/firebird/FirebirdEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace tess::bench {

class BenchEnvironment {
public:
    BenchEnvironment() : lock_(QDir::tempPath() + "/tessaline-bench-lock-XXXXXX") {
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
            qputenv("FIREBIRD_LOCK", QFile::encodeName(lock_.path()));
        if (qEnvironmentVariableIsEmpty("TESSALINE_FIREBIRD_ROOT"))
            qputenv("TESSALINE_FIREBIRD_ROOT", TESSALINE_FIREBIRD_ROOT_BENCH);
    }

    // Runs the benchmarks named on the command line; call it once the application object
    // exists.
    int Run(int& argc, char** argv) {
        FirebirdEnvironment::Prepare();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

private:
    QTemporaryDir lock_;
};

} // namespace tess::bench
