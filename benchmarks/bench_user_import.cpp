// The user import's writer on embedded Firebird: records with their details and three
// identifiers each, checked against the identifier numbers read once (IdentifierNumberSet) and
// written with the statements kept prepared across records (ImportStatements), as an import
// run writes them, beside raw prepared inserts of the same rows in the same program. Sizes:
// 10 000 and 50 000 records. A site numbers its users up to 10 000, so the records go in
// rounds of 9 999 into one site, emptied between rounds outside the timing (the users and
// their details deleted, their identifiers freed, as the user list deletes them, the user
// number candidates set back to those of a site with user 1 alone, then the emptied tables read
// whole so that their old row versions are collected before the next round): the user table
// refills while the identifier table keeps growing (150 000 rows at 50 000 records). Besides
// the milliseconds, the pages read per user (page fetches of the connection) give a cost that
// the machine's load does not swing.
// Runs, each on a new site: the import with a commit per user and raw inserts with a commit
// per user; at 10 000 also both inside one transaction (the import through the driver, each
// record a savepoint). Goals: the last thousand costs at most 1.2 times the first, and the
// import with a commit per user at most 2 times the raw inserts with a commit per user.
// Counters: seconds, ratios, SQL statements per user (the client's execute calls,
// ExecuteCounter) and the milliseconds of each thousand of the import. TESSALINE_BENCH_USERS
// gives a shorter run; TMPDIR=/dev/shm keeps the disk's synchronous writes out of the figures
// (BenchEnvironment).
#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include "benchmarks/EmptiedTables.h"
#include "benchmarks/ExecuteCounter.h"
#include "benchmarks/UserImportRows.h"
#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportStatements.h"
#include "workstation/import/InfosImportUtilisateur.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <algorithm>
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
// The users a site can take besides user 1.
constexpr int Round = 9999;

int Records(int size) {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("TESSALINE_BENCH_USERS", &ok);
    return ok && count > 0 ? std::min(count, size) : size;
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

// Between rounds: every user but user 1 deleted with his details, his identifiers freed. The
// creation procedure's candidates then list every freed number (9 999 of them, each reached
// through a larger index: about a fifth more pages per user); they are set back to the one
// candidate a site holding user 1 alone has, so that every round numbers its users as the
// first one does and the thousands compare the import's own costs.
bool EmptyUsers(QSqlDatabase& db) {
    QSqlQuery query(db);
    for (const char* sql :
         {"UPDATE T_BADGES_BDG SET UTI_ID = NULL, BDG_STATUT = 0 WHERE UTI_ID > 1",
          "DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID > 1",
          "DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO > 1", "DELETE FROM T_UTILISATEURS_LIBRES",
          "INSERT INTO T_UTILISATEURS_LIBRES (UTI_ID) VALUES (2)"}) {
        if (!query.exec(QString::fromLatin1(sql))) {
            qWarning("%s", qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

// After emptying, the emptied user tables' old rows collected outside the timing.
bool CollectEmptiedRows(QSqlDatabase& db) {
    return tess::bench::CollectEmptiedRows(db, {"T_UTILISATEURS_UTI", "T_INFOS_UTILISATEURS_IFU",
                                                "T_BADGES_BDG", "T_UTILISATEURS_LIBRES"});
}

// What the connection's attachment has done so far: the pages it fetched from the engine's
// page cache and those the cache had to read from the database file. Fetches are a cost the
// machine's load does not swing; reads show the cache outgrown. {-1, -1} when they cannot be
// read. The monitoring read ends its transaction at once.
struct PageCounts {
    qint64 fetches = -1;
    qint64 reads = -1;
};

PageCounts Pages(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT S.MON$PAGE_FETCHES, S.MON$PAGE_READS FROM MON$ATTACHMENTS A JOIN "
            "MON$IO_STATS S ON S.MON$STAT_ID = A.MON$STAT_ID "
            "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION")) ||
        !query.next())
        return {};
    return {query.value(0).toLongLong(), query.value(1).toLongLong()};
}

struct Run {
    double seconds = 0;
    double statementsPerUser = 0;
    std::vector<double> blockMs;
    // Page fetches and page reads per record in each thousand.
    std::vector<double> blockPages, blockReads;
    QString error;
};

Run Failed(const QString& error) {
    Run run;
    run.error = error;
    return run;
}

// Times `begin()`, `write(i)` for every record and `finish()`; `empty()` runs between rounds
// outside the timing, and so does the reading of the page fetches at each thousand.
template <typename Begin, typename Write, typename Empty, typename Finish>
Run Timed(QSqlDatabase& db, int records, Begin begin, Write write, Empty empty, Finish finish) {
    Run run;
    long statements = 0;
    QElapsedTimer block;
    qint64 totalNs = 0, blockNs = 0;
    const auto timed = [&](auto&& work) {
        const long before = tess::bench::executedStatements.load();
        block.start();
        const bool ok = work();
        const qint64 ns = block.nsecsElapsed();
        totalNs += ns;
        blockNs += ns;
        statements += tess::bench::executedStatements.load() - before;
        return ok;
    };
    int blockStart = 0;
    PageCounts blockPages = Pages(db);
    if (!timed(begin)) {
        run.error = QStringLiteral("could not begin");
        return run;
    }
    for (int i = 0; i < records; ++i) {
        if (i > 0 && i % Round == 0) {
            // Neither timed nor counted in the thousand's pages.
            const PageCounts before = Pages(db);
            if (!empty()) {
                run.error = QStringLiteral("could not empty the site");
                return run;
            }
            const PageCounts after = Pages(db);
            blockPages.fetches += after.fetches - before.fetches;
            blockPages.reads += after.reads - before.reads;
        }
        if (!timed([&] { return write(i); })) {
            run.error = QStringLiteral("record %1 refused").arg(i);
            return run;
        }
        if ((i + 1) % Block == 0 || i + 1 == records) {
            run.blockMs.push_back(blockNs / 1e6);
            blockNs = 0;
            const PageCounts pages = Pages(db);
            const double count = i + 1 - blockStart;
            run.blockPages.push_back(double(pages.fetches - blockPages.fetches) / count);
            run.blockReads.push_back(double(pages.reads - blockPages.reads) / count);
            blockStart = i + 1;
            blockPages = Pages(db);
        }
    }
    if (!timed(finish)) {
        run.error = QStringLiteral("could not finish");
        return run;
    }
    run.seconds = totalNs / 1e9;
    run.statementsPerUser = double(statements) / records;
    return run;
}

Run ImportRun(int records, bool oneTransaction) {
    tess::bench::BenchSite bench(QStringLiteral("import"));
    if (!bench.IsOpen())
        return Failed(QStringLiteral("site not created"));
    std::vector<Record> made;
    made.reserve(records);
    for (int i = 0; i < records; ++i)
        made.push_back(MakeRecord(MakeRow(i)));
    tess::IdentifierNumberSet numbers;
    if (!numbers.Load(bench.Site()))
        return Failed(QStringLiteral("identifier numbers not read"));
    QSqlDatabase& db = bench.Site().ConnexionSite();
    // As an import run: the statements kept for every record, each record its own transaction.
    // In one transaction the records go through the driver, each a savepoint of it.
    tess::ImportStatements statements(db, tess::ImportStatements::Mode::Kept);
    return Timed(
        db, records, [&] { return !oneTransaction || db.transaction(); },
        [&](int i) {
            return oneTransaction ? made[i].Import(bench.Site(), numbers)
                                  : made[i].Import(bench.Site(), numbers, statements);
        },
        [&] { return EmptyUsers(db) && CollectEmptiedRows(db); },
        [&] { return !oneTransaction || db.commit(); });
}

Run RawRun(int records, bool oneTransaction) {
    tess::bench::BenchSite bench(QStringLiteral("raw"));
    if (!bench.IsOpen())
        return Failed(QStringLiteral("site not created"));
    QSqlDatabase& db = bench.Site().ConnexionSite();
    std::vector<Row> rows;
    rows.reserve(records);
    for (int i = 0; i < records; ++i)
        rows.push_back(MakeRow(i));
    // The statements stay prepared across the commits: a commit that keeps the transaction's
    // context (a commit per user is still one forced write each).
    std::unique_ptr<RawInserts> inserts;
    QSqlQuery commit(db);
    return Timed(
        db, records,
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
        [&](int i) {
            return inserts->Insert(rows[i], 2 + i % Round) && (oneTransaction || commit.exec());
        },
        [&] { return EmptyUsers(db) && commit.exec() && CollectEmptiedRows(db); },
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
    const int records = Records(int(state.range(0)));
    // Inside one transaction only at the smaller size: the statements' own cost, no commits.
    const bool oneTransaction = state.range(0) <= 10000;
    for (auto _ : state) {
        std::vector<std::pair<std::string, Run>> runs;
        runs.emplace_back("import_commit_per_user", ImportRun(records, false));
        runs.emplace_back("raw_commit_per_user", RawRun(records, false));
        if (oneTransaction) {
            runs.emplace_back("import_one_transaction", ImportRun(records, true));
            runs.emplace_back("raw_one_transaction", RawRun(records, true));
        }
        for (const auto& [name, run] : runs) {
            if (!run.error.isEmpty()) {
                state.SkipWithError((name + ": " + run.error.toStdString()).c_str());
                return;
            }
            Report(state, name, run);
        }
        const Run& import = runs[0].second;
        state.counters["import_to_raw_commit_per_user"] = import.seconds / runs[1].second.seconds;
        state.counters["last_to_first_thousand"] = import.blockMs.back() / import.blockMs.front();
        state.counters["import_pages_per_user_first_thousand"] = import.blockPages.front();
        state.counters["import_pages_per_user_last_thousand"] = import.blockPages.back();
        state.counters["import_reads_per_user_first_thousand"] = import.blockReads.front();
        state.counters["import_reads_per_user_last_thousand"] = import.blockReads.back();
        for (size_t b = 0; b < import.blockPages.size(); ++b) {
            state.counters["import_pages_thousand_" + std::to_string(b)] = import.blockPages[b];
            state.counters["import_reads_thousand_" + std::to_string(b)] = import.blockReads[b];
        }
        for (size_t b = 0; b < import.blockMs.size(); ++b)
            state.counters["import_ms_thousand_" + std::to_string(b)] = import.blockMs[b];
    }
}

BENCHMARK(BM_ImportUsers)->Arg(10000)->Arg(50000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QCoreApplication app(argc, argv);
    return environment.Run(argc, argv);
}
