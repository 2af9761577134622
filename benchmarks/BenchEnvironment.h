#pragma once

// What every benchmark program sets up before its application object: the programs' own
// Firebird configuration root, a lock folder and a runtime folder of its own, away from the
// machine's running programs (removed at the end); then the Google Benchmark run.
//
// The databases and scratch files go to the temporary folder (TMPDIR, else /tmp). On a disk
// shared with other work each commit's synchronous page writes swing with that work's load;
// TMPDIR=/dev/shm puts them in memory, where a commit costs no disk write. The run's context
// names the folder and whether it is memory-backed, so every figure says where it was taken.

#include "common/firebird/FirebirdEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tess::bench {

// The resident memory of the process in megabytes (0 when it cannot be read).
inline double ResidentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

class BenchEnvironment {
public:
    BenchEnvironment() : lock_(QDir::tempPath() + "/tessaline-bench-lock-XXXXXX") {
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
            qputenv("FIREBIRD_LOCK", QFile::encodeName(lock_.path()));
        if (qEnvironmentVariableIsEmpty("TESSALINE_FIREBIRD_ROOT"))
            qputenv("TESSALINE_FIREBIRD_ROOT", TESSALINE_FIREBIRD_ROOT_BENCH);
        // Without one, a window's platform makes runtime-<user> in the temporary folder and
        // leaves it there; this one goes with the lock folder (owner-only, as it must be).
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QString runtime = lock_.path() + QStringLiteral("/runtime");
            QDir().mkpath(runtime);
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
    }

    // Runs the benchmarks named on the command line; call it once the application object
    // exists.
    int Run(int& argc, char** argv) {
        FirebirdEnvironment::Prepare();
        const QString folder = QDir::tempPath();
        struct statfs fs {};
        const bool inMemory =
            statfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
        benchmark::AddCustomContext("database_folder", folder.toStdString());
        benchmark::AddCustomContext("database_folder_in_memory", inMemory ? "yes" : "no");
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
