/*
 * Builds write frames ahead of time on worker threads and passes them back through futures. Start
 * splits the functions into two groups and launches one worker for each group that is not empty;
 * Run clones the connection there and fills the promises through Build. Take waits on the matching
 * future and gives its result out once. The workers never touch results_ or workers_: the two
 * sides meet in the promises, which both the worker and Start hold by shared pointer.
 */
#include "workstation/link/TWritePreload.h"
#include "common/firebird/DatabaseAttachment.h"

#include "workstation/link/TransferRecordSteps.h"

#include <atomic>
#include <memory>

namespace tess {

namespace {

using Promises = std::map<int, std::promise<std::optional<TWritePreload::Result>>>;

QString NewConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("tess-write-preload-%1").arg(++counter);
}

// One function built as the transfer's record steps build it.
TWritePreload::Result Build(const QSqlDatabase& db, int function) {
    TWritePreload::Result result;
    TransferDatabases databases;
    databases.site = db;
    databases.member = db;
    TransferRecordSteps steps(databases);
    try {
        // Functions 8 to 14 open their queries without the controller number, so the 1 has no
        // effect. The preload inside these steps was never started, so Begin reads the database
        // itself.
        steps.Begin(function, 1);
        while (std::optional<QByteArray> frame = steps.NextWriteFrame())
            result.steps.append({*frame, steps.Label(), steps.Position(), steps.Maximum()});
    } catch (...) {
        result.error = std::current_exception();
    }
    result.report = steps.Report();
    return result;
}

void Run(const QString& source, const QString& name, const std::shared_ptr<Promises>& promises) {
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
        QString refusal;
        const bool open = DatabaseAttachment::Open(db, refusal);
        // Every promise is set even when the connection did not open; one left unset would reach
        // Take as a broken promise exception.
        for (auto& [function, promise] : *promises) {
            if (open)
                promise.set_value(Build(db, function));
            else
                promise.set_value(std::nullopt);
        }
        db.close();
    }
    // The handle must be gone before this call, hence the inner block: Qt warns of a connection
    // still in use otherwise.
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TWritePreload::~TWritePreload() {
    Clear();
}

void TWritePreload::Clear() {
    for (std::future<void>& worker : workers_)
        worker.wait();
    workers_.clear();
    results_.clear();
}

void TWritePreload::Start(const QSqlDatabase& site, const QList<int>& functions) {
    Clear();
    if (!site.isOpen())
        return;
    // The users alone on one worker: they take longest and come last but one.
    auto users = std::make_shared<Promises>();
    auto others = std::make_shared<Promises>();
    for (int function : functions) {
        // A second get_future on one promise throws, so repeats are skipped: 3, 8, 13, 13 leaves 8
        // for one worker and 13 for the other.
        if (!IsPreloadable(function) || results_.count(function))
            continue;
        Promises& promises = function == TransferRecordSteps::UsersFunction ? *users : *others;
        results_[function] = promises[function].get_future().share();
    }
    for (const std::shared_ptr<Promises>& promises : {users, others}) {
        if (!promises->empty())
            workers_.push_back(std::async(std::launch::async, Run, site.connectionName(),
                                          NewConnectionName(), promises));
    }
}

std::optional<TWritePreload::Result> TWritePreload::Take(int function) {
    const auto it = results_.find(function);
    if (it == results_.end())
        return std::nullopt;
    std::optional<Result> result = it->second.get();
    results_.erase(it);
    return result;
}

} // namespace tess
