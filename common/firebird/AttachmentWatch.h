#pragma once

#include "common/net/LoopbackPeerAccount.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tess {

// The connections that one client call makes to a database's server, watched while the call
// runs (the Qt driver's opening, the client library's attachment, creation and drop): the client
// bounds only the connection's handshake, and a listener that answers it and then nothing holds
// the call, and the thread that made it, without end; the check of the connection made comes
// only once the call has returned.
//
// Every `IntervalMs`, this process's sockets that were not there when the call began and are
// connected to the server's port are judged by the gate's rule for a connection under way
// (`ServerAccountGate::Judge`, `Moment::ToolRunning`, as a tool's connections are): one whose far
// end another account holds is shut down at once (`shutdown(2)` on this process's own
// descriptor). What the client sent before the look that found it (its first packet, at most its
// login and the attachment's request) is what the watch cannot hold back.
//
// A slow server is told from one that does not answer by its end of the connection: a
// connection a process of the server took (on this computer: the far end's socket is held by a
// process, as the instance's door holds it while the engine it starts for it comes up; on
// another computer: the connection established) is waited for up to `AnsweredBound()` (the
// client's `ConnectionTimeout`), its progress told once the call's own bound has passed
// (`DatabaseAttachment::SetProgressTold`); a connection no process took (a server halted, a
// port whose listener takes nothing) is shut down once the call's bound has passed; one whose far
// end the server has already closed is left to the client, which fails on it with the server's
// own error (an earlier connection of the call that the server ended says nothing of the one it
// took). A shut-down
// connection fails the call as against a server gone.
//
class AttachmentWatch {
public:
    static constexpr int IntervalMs = 5;
    // The client's own wait for a server that does not answer, when its configuration sets none.
    static constexpr int ClientDefaultSeconds = 180;

    // A server that has not taken the connection is given up after this when the caller
    // gives no bound of its own.
    static constexpr int UnansweredSeconds = 4;

    // Starts watching before the call on `database` (its server prefix normalised). `bound`:
    // the longest the call waits for a server that has not taken its connection; 0:
    // `UnansweredSeconds`, or the client's `ConnectionTimeout` when that is shorter. A
    // connection the server took is waited for up to the longer of `bound` and
    // `AnsweredBound()`.
    explicit AttachmentWatch(const QString& database,
                             std::chrono::seconds bound = std::chrono::seconds(0));
    ~AttachmentWatch();
    AttachmentWatch(const AttachmentWatch&) = delete;
    AttachmentWatch& operator=(const AttachmentWatch&) = delete;

    // The call has returned: the watch ends. The line of what it shut down, empty when nothing:
    // the gate's line naming the holder (told through `DatabaseAttachment::SetShutDownTold`,
    // each time), or the line of an attachment not made within the bound.
    QString Stop();
    // The sockets the call opened to the server (by inode), as they stood when it stopped: the
    // attachment's own connections, which a deadline on it cuts (`AnswerDeadline`) and no other.
    // Empty for a database of the embedded engine and after a shut-down.
    const QSet<quint64>& Sockets() const { return sockets_; }

    // This process's sockets of these inodes shut down (`shutdown(2)`, never closed: the client
    // library closes its own descriptors at the detachment). The number shut down: a socket
    // already closed is not there any more.
    static int ShutDownSockets(const QSet<quint64>& inodes);

    // The longest wait for a server that took the connection: `ConnectionTimeout` of the
    // client's configuration (`FIREBIRD`), else the client's default; the client itself waits
    // that long for the server's first answer.
    static std::chrono::seconds AnsweredBound();

private:
    void Run();
    // `waited`: how long the call has run.
    void Look(std::chrono::steady_clock::duration waited);
    // Whether a process at the server's end took the connection.
    static bool Taken(const LoopbackPeerAccount::Connection& connection);
    // The descriptor of the fresh socket whose local end is the connection's, shut down.
    void ShutDown(const QHostAddress& local, quint16 localPort);
    // The call's own sockets to the server kept in `sockets_`.
    void KeepSockets();

    QString database_;
    QString server_;
    quint16 port_ = 0;
    std::optional<QHostAddress> address_;
    QList<uint> accounts_;
    std::chrono::seconds bound_{0};
    std::chrono::seconds answeredBound_{0};
    bool progressTold_ = false;
    QHash<quint64, int> before_;
    QHash<quint64, int> fresh_;
    QSet<quint64> sockets_;
    std::unique_lock<std::mutex> turn_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool stopped_ = false;
    QString holder_;
    bool expired_ = false;
    // The bound that passed, for the line.
    std::chrono::seconds expiredAfter_{0};
    std::thread thread_;
};

} // namespace tess
