#pragma once

#include "centralisation/DatabaseSession.h"
#include "centralisation/DatabaseWatchdog.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

namespace tess {

// The one thread of the centralisation server that touches the databases: it owns the
// `DatabaseSession` (both connections and the event catalogue) and runs every database step,
// one after the other, in the order they were handed over. Each step runs in its own
// transaction on every connection that is open when it starts: committed when the step
// returns, rolled back when it throws.
//
// `Run` hands a step over and waits for its result (the start sequence needs it before its
// next step); `Post` hands a step over and calls back on the caller's thread once it has ended
// (the controller event server must keep answering its sockets meanwhile). A step must never
// wait for the main thread.
//
// No step waits without end for a server that does not answer: each attachment of an opening
// waits at most the session's connect time-out (the watchdog leaves it be meanwhile), and any
// other wait of a step that runs past the watchdog's bound (`SetWatchdog`) has its attachments
// ended under it, so that it fails as against a server that went away, and so do the steps
// queued behind it until the databases are opened again.
class DatabaseThread {
public:
    using Step = std::function<void(DatabaseSession&)>;
    // Receives the step's exception, or nullptr when it ended normally.
    using Done = std::function<void(std::exception_ptr)>;
    // The transactions a step runs in. An event's step writes the site database only: it takes
    // no transaction on the application connection, whose rare reads (an operator's name) then
    // commit on their own, and the event costs one commit. `SiteOnly` takes the driver's
    // transaction on `IBDatabase1` (for steps that run Qt queries on it); `SiteStatements` the
    // transaction of the session's statements kept prepared (`DatabaseSession::SiteStatements`)
    // instead, for steps that run only those on the site: no statement is prepared again. Once
    // such a step has ended and reported, the next one's transaction is begun ahead, while the
    // controller reads its acknowledgement and sends its next frame; left unused for
    // `AheadIdleMs`, it is ended. `None`: the step opens or closes the connections itself (the
    // site attached again after an outage) and takes no transaction.
    enum class Transactions { EveryOpenConnection, SiteOnly, SiteStatements, None };
    static constexpr int AheadIdleMs = 50;
    // How long the destruction waits for the databases to close when no `Shutdown` came first.
    static constexpr int DestructionBoundMs = 8000;

    DatabaseThread();
    // `Shutdown` within `DestructionBoundMs` unless it ran already. A thread that did not end
    // by then is left to itself (see `Shutdown`).
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;

    // Closes the databases on the thread, then ends it, waiting until `deadline` at most: a
    // step that waits on a server without any bound (an attachment that the server answered
    // and then holds: the client bounds only the connection's handshake) never ends the stop
    // of its program. False when the thread did not end in time: it is left to itself, the
    // steps still queued are dropped, and nothing of it is freed; the service program then
    // exits without waiting further. Main thread, once.
    bool Shutdown(QDeadlineTimer deadline);
    // The database the thread waits on now: the one an opening attaches, else the site's when
    // it was opened, else the application's (for the line of a stop that could not wait).
    QString BusyDatabase() const;

    // Runs the step and returns its result; its exception is thrown here. Called on the
    // database thread itself (from inside a step), the step runs at once.
    template <class F> auto Run(F&& step) -> std::invoke_result_t<F, DatabaseSession&> {
        using Result = std::invoke_result_t<F, DatabaseSession&>;
        if constexpr (std::is_void_v<Result>) {
            Wait([&](DatabaseSession& session) { step(session); });
        } else {
            std::optional<Result> result;
            Wait([&](DatabaseSession& session) { result.emplace(step(session)); });
            return std::move(*result);
        }
    }

    // Queues the step; `done` (when set) runs afterwards on the thread of `context`, unless
    // `context` is gone by then; without a context, on the database thread itself, right after
    // the step's transaction has ended (it must not wait for the main thread either).
    void Post(Step step, QObject* context = nullptr, Done done = {},
              Transactions transactions = Transactions::EveryOpenConnection);

    bool IsDatabaseThread() const;

    // A step that runs longer than `bound` (0: none) first calls `expired` (on a thread of its
    // own: it must not wait for the main thread either), then has its attachments ended; while
    // an attachment is under way, the step is watched again from its end instead.
    void SetWatchdog(std::chrono::milliseconds bound, std::function<void()> expired);
    // Ends the attachments now, from any thread (`DatabaseSession::AbortAttachments`): for a
    // stop that must not wait for a server that does not answer.
    void AbortAttachments();
    // Any thread: the openings of the steps handed over so far give up before their next
    // attachment (`DatabaseSession::CancelOpenings`); `OpeningTicket` is what a step that
    // opens takes when it is handed over.
    void CancelOpenings();
    quint64 OpeningTicket() const;

    // The lock folder of the embedded engine found removed or replaced under the attached
    // databases (`DatabaseSession::LockFolderLost`), checked before each step of
    // `Transactions::SiteStatements` (an event's) and every `LockCheckMs` meanwhile: the
    // connections are detached at once, and `lost` runs on the database thread with the line
    // that tells it (and with the line of a folder that the next opening refused). An event's
    // step then fails as against a site lost, without writing. Set before the first step.
    static constexpr int LockCheckMs = 1000;
    void SetLockFolderLost(std::function<void(const QString& line)> lost);

private:
    // Everything the thread touches, on the heap: left behind whole (never freed) when the
    // thread does not end in time, so that the step still under way finds it when it returns.
    struct Core;
    void Wait(const Step& step);

    Core* core_;
    bool shutDown_ = false;
};

} // namespace tess
