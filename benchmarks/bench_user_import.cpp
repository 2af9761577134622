// The user import's writer on embedded Firebird: records with their details and three
// identifiers each imported into an empty site (the site's one user 1 aside, 9 999 records
// fill it), checked against the identifier numbers read once (IdentifierNumberSet), beside raw
// prepared inserts of the same rows in the same program. Four runs, each on a new site: the
// import with a commit per user, the import inside one transaction, the raw inserts with a
// commit per user and in one transaction. Goal: the import with a commit per user at most 4
// times the raw inserts with a commit per user. Counters: the seconds of each run, their
// ratio, the SQL statements per user (the client's execute calls, ExecuteCounter) and the
// milliseconds of each thousand records of the import. TESSALINE_BENCH_USERS gives a shorter
// run.
#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include "benchmarks/ExecuteCounter.h"
#include "benchmarks/UserImportRows.h"
#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/InfosImportUtilisateur.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tess::InfosImportUtilisateur;
using Record = InfosImportUtilisateur;
using tess::bench::MakeRow;
using tess::bench::RawInserts;
using tess::bench::Row;

constexpr int Block = 1000;

int Records() {
    static const int records = [] {
        bool ok = false;
        const int count = qEnvironmentVariableIntValue("TESSALINE_BENCH_USERS", &ok);
        return ok && count > 0 && count < 9999 ? count : 9999;
    }();
    return records;
}

Record MakeRecord(const Row& row) {
    static const char* const types[] = {"Badge", "Code PIN", "Autre"};
    Record record;
    record.SetFieldValue(Record::UTI_LIBELLE, row.label);
    record.SetFieldValue(Record::IFU_NOM, row.name);
    record.SetFieldValue(Record::IFU_PRENOM, row.firstName);
    for (int f = 0; f < 5; ++f)
        record.SetFieldValue(Record::Champs(Record::IFU_LIBRE1 + f), row.free[f]);
    record.SetFieldValue(Record::DATE_VALIDE, row.validity);
    record.SetFieldValue(Record::DATE_EXPIRE, row.expiry);
    for (int k = 0; k < 3; ++k) {
        record.SetFieldValue(Record::TypeField(k), QString::fromUtf8(types[k]));
        record.SetFieldValue(Record::NumberField(k), row.numbers[k]);
        record.SetFieldValue(Record::StatusField(k), QStringLiteral("Actif"));
    }
    return record;
}

struct Run {
    double seconds = 0;
    double statementsPerUser = 0;
    std::vector<double> blockMs;
    QString error;
};

// Times `begin()`, `write(i)` for every record and `finish()`.
template <typename Begin, typename Write, typename Finish>
Run Timed(Begin begin, Write write, Finish finish) {
    Run run;
    const long statementsBefore = tess::bench::executedStatements.load();
    QElapsedTimer total, block;
    total.start();
    block.start();
    if (!begin()) {
        run.error = QStringLiteral("could not begin");
        return run;
    }
    for (int i = 0; i < Records(); ++i) {
        if (!write(i)) {
            run.error = QStringLiteral("record %1 refused").arg(i);
            return run;
        }
        if ((i + 1) % Block == 0 || i + 1 == Records()) {
            run.blockMs.push_back(block.nsecsElapsed() / 1e6);
            block.restart();
        }
    }
    if (!finish()) {
        run.error = QStringLiteral("could not finish");
        return run;
    }
    run.seconds = total.nsecsElapsed() / 1e9;
    run.statementsPerUser =
        double(tess::bench::executedStatements.load() - statementsBefore) / Records();
    return run;
}

Run ImportRun(bool oneTransaction) {
    tess::bench::BenchSite bench(QStringLiteral("import"));
    if (!bench.IsOpen())
        return Run{0, 0, {}, QStringLiteral("site not created")};
    std::vector<Record> records;
    records.reserve(Records());
    for (int i = 0; i < Records(); ++i)
        records.push_back(MakeRecord(MakeRow(i)));
    tess::IdentifierNumberSet numbers;
    if (!numbers.Load(bench.Site()))
        return Run{0, 0, {}, QStringLiteral("identifier numbers not read")};
    QSqlDatabase& db = bench.Site().ConnexionSite();
    // In one transaction each record is a savepoint of it.
    return Timed([&] { return !oneTransaction || db.transaction(); },
                 [&](int i) { return records[i].Import(bench.Site(), numbers); },
                 [&] { return !oneTransaction || db.commit(); });
}

Run RawRun(bool oneTransaction) {
    tess::bench::BenchSite bench(QStringLiteral("raw"));
    if (!bench.IsOpen())
        return Run{0, 0, {}, QStringLiteral("site not created")};
    QSqlDatabase& db = bench.Site().ConnexionSite();
    std::vector<Row> rows;
    rows.reserve(Records());
    for (int i = 0; i < Records(); ++i)
        rows.push_back(MakeRow(i));
    // The statements stay prepared across the commits: a commit that keeps the transaction's
    // context (a commit per user is still one forced write each).
    std::unique_ptr<RawInserts> inserts;
    QSqlQuery commit(db);
    return Timed(
        [&] {
            if (!db.transaction())
                return false;
            inserts = std::make_unique<RawInserts>(db);
            if (!inserts->IsPrepared() || !commit.prepare(QStringLiteral("COMMIT RETAIN"))) {
                qWarning("%s", qPrintable(commit.lastError().text()));
                return false;
            }
            return true;
        },
        [&](int i) { return inserts->Insert(rows[i], i + 2) && (oneTransaction || commit.exec()); },
        [&] {
            inserts.reset();
            commit.finish();
            return db.commit();
        });
}

void Report(benchmark::State& state, const std::string& name, const Run& run) {
    state.counters[name + "_s"] = run.seconds;
    state.counters[name + "_statements_per_user"] = run.statementsPerUser;
}

void BM_ImportUsers(benchmark::State& state) {
    for (auto _ : state) {
        const Run import = ImportRun(false);
        const Run importOne = ImportRun(true);
        const Run raw = RawRun(false);
        const Run rawOne = RawRun(true);
        const std::pair<const char*, const Run*> runs[] = {{"import, commit per user", &import},
                                                           {"import, one transaction", &importOne},
                                                           {"raw, commit per user", &raw},
                                                           {"raw, one transaction", &rawOne}};
        for (const auto& [name, run] : runs) {
            if (!run->error.isEmpty()) {
                state.SkipWithError((std::string(name) + ": " + run->error.toStdString()).c_str());
                return;
            }
        }
        Report(state, "import_commit_per_user", import);
        Report(state, "import_one_transaction", importOne);
        Report(state, "raw_commit_per_user", raw);
        Report(state, "raw_one_transaction", rawOne);
        state.counters["import_to_raw_commit_per_user"] = import.seconds / raw.seconds;
        for (size_t b = 0; b < import.blockMs.size(); ++b)
            state.counters["import_ms_thousand_" + std::to_string(b)] = import.blockMs[b];
    }
}

BENCHMARK(BM_ImportUsers)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QCoreApplication app(argc, argv);
    return environment.Run(argc, argv);
}
