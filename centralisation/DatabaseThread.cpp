#include "centralisation/DatabaseThread.h"

#include "common/platform/ExceptionChain.h"

#include <QMetaObject>
#include <QSqlError>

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

DatabaseThread::DatabaseThread() : watchdog_(std::make_unique<DatabaseWatchdog>()) {
    thread_.setObjectName(QStringLiteral("CentralisationDatabase"));
    thread_.start();
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    std::promise<void> made;
    QMetaObject::invokeMethod(
        worker_,
        [this, &made] {
            session_ = std::make_unique<DatabaseSession>();
            session_->SetAttachmentEnded([this] { watchdog_->Restart(); });
            aheadTimer_ = new QTimer(worker_);
            aheadTimer_->setSingleShot(true);
            aheadTimer_->setInterval(AheadIdleMs);
            QObject::connect(aheadTimer_, &QTimer::timeout, worker_, [this] {
                const Watched watched(*watchdog_);
                session_->SiteStatements().EndAhead();
            });
            made.set_value();
        },
        Qt::QueuedConnection);
    made.get_future().wait();
}

DatabaseThread::~DatabaseThread() {
    std::promise<void> ended;
    QMetaObject::invokeMethod(
        worker_,
        [this, &ended] {
            // The databases close under the watchdog's bound; then no expiry can come.
            {
                const Watched watched(*watchdog_);
                session_->CloseDatabases();
            }
            watchdog_.reset();
            session_.reset();
            delete worker_;
            worker_ = nullptr;
            ended.set_value();
        },
        Qt::QueuedConnection);
    ended.get_future().wait();
    thread_.quit();
    thread_.wait();
}

bool DatabaseThread::IsDatabaseThread() const {
    return QThread::currentThread() == &thread_;
}

void DatabaseThread::SetWatchdog(std::chrono::milliseconds bound, std::function<void()> expired) {
    watchdog_->SetBound(bound, [this, expired = std::move(expired)] {
        // An attachment under way is bounded by its own time-out, and its handle is not known
        // yet: ending the other attachments would only break a connection that answers. The
        // step is watched anew once it has ended.
        if (session_->IsAttaching())
            return false;
        if (expired)
            expired();
        AbortAttachments();
        return true;
    });
}

void DatabaseThread::AbortAttachments() {
    session_->AbortAttachments();
}

void DatabaseThread::CancelOpenings() {
    session_->CancelOpenings();
}

quint64 DatabaseThread::OpeningTicket() const {
    return session_->OpeningTicket();
}

void DatabaseThread::Wait(const Step& step) {
    if (IsDatabaseThread()) {
        step(*session_);
        return;
    }
    std::promise<void> ended;
    QMetaObject::invokeMethod(
        worker_,
        [this, &step, &ended] {
            try {
                Execute(step);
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
    QMetaObject::invokeMethod(
        worker_,
        [this, step = std::move(step), target, here, answer, done = std::move(done), transactions] {
            std::exception_ptr error;
            try {
                Execute(step, transactions);
            } catch (...) {
                error = std::current_exception();
            }
            if (here)
                done(error);
            else if (answer && target)
                QMetaObject::invokeMethod(
                    target.data(), [done, error] { done(error); }, Qt::QueuedConnection);
            if (transactions == Transactions::SiteStatements)
                BeginAhead();
        },
        Qt::QueuedConnection);
}

void DatabaseThread::BeginAhead() {
    const Watched watched(*watchdog_);
    FirebirdStatementSet& site = session_->SiteStatements();
    QString refused;
    // Not begun (the site is closed): the next step begins its own, or fails as it would.
    if (site.IsAttached() && site.BeginAhead(refused))
        aheadTimer_->start();
}

void DatabaseThread::Execute(const Step& step, Transactions transactions) {
    // Every wait of the step on the server is watched, its transactions' start and end included.
    const Watched watched(*watchdog_);
    std::vector<QSqlDatabase> started;
    std::vector<QSqlDatabase> connections;
    FirebirdStatementSet* statements = nullptr;
    if (transactions == Transactions::EveryOpenConnection)
        connections.push_back(session_->cnxApplication());
    if (transactions == Transactions::SiteStatements) {
        FirebirdStatementSet& site = session_->SiteStatements();
        QString refused;
        // Not begun (the site is closed): each statement then runs on its own, and fails.
        if (site.IsAttached() && site.Begin(refused))
            statements = &site;
    } else if (transactions != Transactions::None) {
        connections.push_back(session_->IBDatabase1());
    }
    for (QSqlDatabase& db : connections)
        if (db.isOpen() && db.transaction())
            started.push_back(db);
    try {
        step(*session_);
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
        if (db.isOpen() && !db.commit())
            failure = db.lastError().text();
    // A commit that the site database cannot take now gives the event up as its statements
    // would have.
    if (statements && statements->InTransaction() && !statements->Commit(failure))
        statements->ThrowIfUnavailable(failure);
    if (!failure.isEmpty())
        throw TessalineError(failure);
}

} // namespace tess
