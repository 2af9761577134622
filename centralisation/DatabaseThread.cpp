#include "centralisation/DatabaseThread.h"

#include "common/firebird/FirebirdUnavailableError.h"
#include "common/platform/ExceptionChain.h"

#include <QMetaObject>
#include <QMutex>
#include <QSqlError>

#include <atomic>
#include <chrono>
#include <vector>

namespace tess {

namespace {

// A piece of work on the server, watched from its start to its end.
class Watched {
public:
    explicit Watched(DatabaseWatchdog& watchdog) : watchdog_(watchdog) { watchdog_.StepBegun(); }
    ~Watched() { watchdog_.StepEnded(); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

private:
    DatabaseWatchdog& watchdog_;
};

} // namespace

struct DatabaseThread::Core {
    QThread thread;
    QObject* worker = nullptr;                // lives on thread
    QTimer* aheadTimer = nullptr;             // lives on thread, ends an unused unit
    QTimer* lockTimer = nullptr;              // lives on thread, checks the lock folder
    std::unique_ptr<DatabaseSession> session; // made, used and destroyed on thread
    // Joined before the session goes, so that no expiry reaches a session destroyed.
    std::unique_ptr<DatabaseWatchdog> watchdog = std::make_unique<DatabaseWatchdog>();
    // Left to itself by a stop that could not wait: the steps still queued are dropped.
    std::atomic<bool> abandoned{false};
    // What `BusyDatabase` tells, written by the session on the database thread.
    std::function<QString()> busyDatabase = [] { return QString(); };

    // Runs on the database thread: the step inside its transactions.
    void Execute(const Step& step, Transactions transactions);
    // After a step of `Transactions::SiteStatements`: the next one's transaction, begun ahead.
    void BeginAhead();
};

DatabaseThread::DatabaseThread() : core_(new Core) {
    Core* core = core_;
    core->thread.setObjectName(QStringLiteral("CentralisationDatabase"));
    core->thread.start();
    core->worker = new QObject;
    core->worker->moveToThread(&core->thread);
    std::promise<void> made;
    QMetaObject::invokeMethod(
        core->worker,
        [core, &made] {
            core->session = std::make_unique<DatabaseSession>();
            core->session->SetAttachmentEnded([core] { core->watchdog->Restart(); });
            // Read from the main thread while the session may be gone: the session's own
            // record, kept by a pointer that the core holds.
            core->busyDatabase = [busy = core->session->BusyRecord()] { return busy->Get(); };
            core->aheadTimer = new QTimer(core->worker);
            core->aheadTimer->setSingleShot(true);
            core->aheadTimer->setInterval(AheadIdleMs);
            QObject::connect(core->aheadTimer, &QTimer::timeout, core->worker, [core] {
                const Watched watched(*core->watchdog);
                core->session->SiteStatements().EndAhead();
            });
            // Between events too: a program that waits for no event must not stay attached
            // through a lock folder that another program has made anew.
            core->lockTimer = new QTimer(core->worker);
            core->lockTimer->setInterval(LockCheckMs);
            QObject::connect(core->lockTimer, &QTimer::timeout, core->worker, [core] {
                if (core->abandoned.load())
                    return;
                QString line;
                core->session->LockFolderLost(line);
            });
            core->lockTimer->start();
            made.set_value();
        },
        Qt::QueuedConnection);
    made.get_future().wait();
}

DatabaseThread::~DatabaseThread() {
    if (!shutDown_)
        Shutdown(QDeadlineTimer(DestructionBoundMs));
    // Left to itself, the core stays: the step under way still uses it.
    if (!core_->abandoned.load())
        delete core_;
}

bool DatabaseThread::Shutdown(QDeadlineTimer deadline) {
    if (shutDown_)
        return !core_->abandoned.load();
    shutDown_ = true;
    Core* core = core_;
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> closed = ended->get_future();
    QMetaObject::invokeMethod(
        core->worker,
        [core, ended] {
            if (core->abandoned.load())
                return;
            // The databases close under the watchdog's bound; then no expiry can come.
            {
                const Watched watched(*core->watchdog);
                core->session->CloseDatabases();
            }
            core->watchdog.reset();
            core->session.reset();
            delete core->worker;
            core->worker = nullptr;
            ended->set_value();
        },
        Qt::QueuedConnection);
    const auto left = std::chrono::milliseconds(deadline.isForever() ? 24 * 3600 * 1000
                                                                     : deadline.remainingTime());
    if (closed.wait_for(left) != std::future_status::ready) {
        // The step under way returns some day, or never: it finds its core as it left it.
        core->abandoned.store(true);
        core->session->Abandon();
        return false;
    }
    core->thread.quit();
    core->thread.wait();
    return true;
}

QString DatabaseThread::BusyDatabase() const {
    return core_->busyDatabase();
}

bool DatabaseThread::IsDatabaseThread() const {
    return QThread::currentThread() == &core_->thread;
}

void DatabaseThread::SetWatchdog(std::chrono::milliseconds bound, std::function<void()> expired) {
    Core* core = core_;
    core->watchdog->SetBound(bound, [core, expired = std::move(expired)] {
        // An attachment under way is bounded by its own time-out, and its handle is not known
        // yet: ending the other attachments would only break a connection that answers. The
        // step is watched anew once it has ended.
        if (core->abandoned.load() || core->session->IsAttaching())
            return false;
        if (expired)
            expired();
        core->session->AbortAttachments();
        return true;
    });
}

void DatabaseThread::SetLockFolderLost(std::function<void(const QString& line)> lost) {
    Core* core = core_;
    QMetaObject::invokeMethod(
        core->worker,
        [core, lost = std::move(lost)] { core->session->SetLockFolderTold(std::move(lost)); },
        Qt::BlockingQueuedConnection);
}

// Once the thread has ended, nothing is attached and no opening runs.
void DatabaseThread::AbortAttachments() {
    if (!shutDown_)
        core_->session->AbortAttachments();
}

void DatabaseThread::CancelOpenings() {
    if (!shutDown_)
        core_->session->CancelOpenings();
}

quint64 DatabaseThread::OpeningTicket() const {
    return shutDown_ ? 0 : core_->session->OpeningTicket();
}

void DatabaseThread::Wait(const Step& step) {
    if (IsDatabaseThread()) {
        step(*core_->session);
        return;
    }
    Core* core = core_;
    std::promise<void> ended;
    QMetaObject::invokeMethod(
        core->worker,
        [core, &step, &ended] {
            try {
                core->Execute(step, Transactions::EveryOpenConnection);
                ended.set_value();
            } catch (...) {
                ended.set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    ended.get_future().get();
}

void DatabaseThread::Post(Step step, QObject* context, Done done, Transactions transactions) {
    QPointer<QObject> target(context);
    const bool here = context == nullptr && static_cast<bool>(done);
    const bool answer = context != nullptr && static_cast<bool>(done);
    // After the stop nothing runs any more.
    if (shutDown_)
        return;
    Core* core = core_;
    QMetaObject::invokeMethod(
        core->worker,
        [core, step = std::move(step), target, here, answer, done = std::move(done), transactions] {
            // Whoever handed it over may be gone: nothing more runs for it.
            if (core->abandoned.load())
                return;
            std::exception_ptr error;
            try {
                core->Execute(step, transactions);
            } catch (...) {
                error = std::current_exception();
            }
            if (core->abandoned.load())
                return;
            if (here)
                done(error);
            else if (answer && target)
                QMetaObject::invokeMethod(
                    target.data(), [done, error] { done(error); }, Qt::QueuedConnection);
            if (transactions == Transactions::SiteStatements)
                core->BeginAhead();
        },
        Qt::QueuedConnection);
}

void DatabaseThread::Core::BeginAhead() {
    const Watched watched(*watchdog);
    FirebirdStatementSet& site = session->SiteStatements();
    QString refused;
    // Not begun (the site is closed): the next step begins its own, or fails as it would.
    if (site.IsAttached() && site.BeginAhead(refused))
        aheadTimer->start();
}

void DatabaseThread::Core::Execute(const Step& step, Transactions transactions) {
    // Every wait of the step on the server is watched, its transactions' start and end included.
    const Watched watched(*watchdog);
    std::vector<QSqlDatabase> started;
    std::vector<QSqlDatabase> connections;
    FirebirdStatementSet* statements = nullptr;
    if (transactions == Transactions::EveryOpenConnection)
        connections.push_back(session->cnxApplication());
    if (transactions == Transactions::SiteStatements) {
        // Nothing is written through a lock table that another program may no longer share.
        QString line;
        if (session->LockFolderLost(line))
            throw FirebirdUnavailableError(line, FirebirdFailure::Unavailable);
        FirebirdStatementSet& site = session->SiteStatements();
        QString refused;
        // Not begun (the site is closed): each statement then runs on its own, and fails.
        if (site.IsAttached() && site.Begin(refused))
            statements = &site;
    } else if (transactions != Transactions::None) {
        // The site closed under the service (its commit refused, its lock folder lost) cannot
        // take the step until the outage's attempts open it again, as the event's statements
        // cannot.
        if (transactions == Transactions::SiteOnly && !session->IBDatabase1().isOpen())
            throw FirebirdUnavailableError(QStringLiteral("the database is not open"),
                                           FirebirdFailure::Unavailable);
        connections.push_back(session->IBDatabase1());
    }
    for (QSqlDatabase& db : connections)
        if (db.isOpen() && db.transaction())
            started.push_back(db);
    try {
        step(*session);
    } catch (...) {
        for (QSqlDatabase& db : started)
            if (db.isOpen())
                db.rollback();
        if (statements)
            statements->Rollback();
        throw;
    }
    QString failure;
    for (QSqlDatabase& db : started)
        if (db.isOpen())
            session->CommitConnection(db, failure);
    // A commit that the site database cannot take now gives the event up as its statements
    // would have.
    if (statements && statements->InTransaction() && !statements->Commit(failure))
        statements->ThrowIfUnavailable(failure);
    if (!failure.isEmpty())
        throw TessalineError(failure);
}

} // namespace tess
