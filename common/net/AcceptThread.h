#pragma once

#include "common/net/LoopbackPeerAccount.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tess {

// A listening socket's new connections accepted and judged on a thread of their own, so that a
// flood of connections the server refuses costs the thread that serves its other sockets
// nothing: no accept, no lookup of the peer's account, no socket object and no log call there.
// The judge runs on the accepting thread, on the connection's four ends; a refused connection is
// closed there at once. What the owner's thread gets is a hand-over now and then, posted when
// the first connection or refusal since the last one came: the admitted descriptors in the order
// they came, and the refusals counted by address, account and reason, however many they were.
//
// The listening socket stays its server's (`QTcpServer`, whose own accepting the owner pauses):
// the thread only accepts on it. When the system has no descriptor left for a new connection the
// thread stops accepting by itself and says so (`Exhausted`), never spinning on the connections
// that wait; the owner resumes it with `SetAccepting`.
class AcceptThread : public QObject {
    Q_OBJECT
public:
    struct Verdict {
        bool admitted = false;
        // Admitted: the name its owner counts it under. Refused: the account named in the
        // count (empty when none is known).
        QString account;
        // Refused: why, counted; empty for a connection closed without a count.
        QString reason;
    };
    // Runs on the accepting thread, one connection at a time.
    using Judge = std::function<Verdict(const LoopbackPeerAccount::Connection&)>;

    struct Admitted {
        int descriptor = -1;
        QString account;
    };
    struct Refusals {
        QString address;
        QString account;
        QString reason;
        int count = 0;
    };
    // Runs on the owner's thread with what came since the last hand-over; the descriptors
    // are the owner's from then on.
    using HandOver =
        std::function<void(const std::vector<Admitted>&, const std::vector<Refusals>&)>;

    AcceptThread(Judge judge, HandOver handOver, QObject* parent = nullptr);
    // Stops the thread and closes the descriptors not handed over yet.
    ~AcceptThread() override;

    // Accepts on `listening` (non-blocking) from now on; a thread running on another socket is
    // stopped first.
    void Start(int listening);
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }
    // Suspends or resumes the accepting (what waits stays in the system's queue).
    void SetAccepting(bool accepting);
    bool IsAccepting() const { return accepting_.load(); }
    // Connections accepted and refused by the judge so far.
    qint64 Accepted() const { return accepted_.load(); }
    qint64 RefusedCount() const { return refused_.load(); }

signals:
    // The accepting stopped for want of descriptors (`why`: the system's words).
    void Exhausted(const QString& why);

private:
    void Run(int listening);
    void Wake();
    // Takes one connection from the queue; false when none waits or the accepting stopped.
    bool TakeOne(int listening);
    void Note(int descriptor, const LoopbackPeerAccount::Connection& connection,
              const Verdict& verdict);
    void Deliver();

    Judge judge_;
    HandOver handOver_;
    std::thread thread_;
    int wake_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> accepting_{true};
    std::atomic<qint64> accepted_{0};
    std::atomic<qint64> refused_{0};

    // What waits for the owner's thread, and whether a hand-over is posted already.
    std::mutex pendingMutex_;
    std::vector<Admitted> admitted_;
    std::vector<Refusals> refusals_;
    QHash<QString, size_t> refusalIndex_;
    bool posted_ = false;
};

} // namespace tess
