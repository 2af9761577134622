/*
 * Accepts connections on a worker thread, has each judged there, and gathers the results under a
 * mutex until the owner's event loop takes them. Run sleeps in poll on an eventfd and the
 * listening socket; TakeOne accepts and judges, Note files the outcome and posts Deliver at most
 * once per batch, and Deliver runs on the thread this object lives in. The atomics stop_ and
 * accepting_ steer the loop, and a change to either needs a Wake to be noticed during the wait.
 */
#include "common/net/AcceptThread.h"

#include "common/net/PeerAddress.h"

#include <QMetaObject>
#include <QPointer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {

namespace {

// Connections taken before what was gathered is handed over and the stop looked at again.
constexpr int TakenPerRound = 256;

// Shortages that trying again at once would not cure; TakeOne suspends the accepting on them
// instead of retrying.
bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

AcceptThread::AcceptThread(Judge judge, HandOver handOver, QObject* parent)
    : QObject(parent), judge_(std::move(judge)), handOver_(std::move(handOver)) {}

AcceptThread::~AcceptThread() {
    // The thread is joined first, so nothing can still add to admitted_ while it is walked without
    // the lock.
    Stop();
    for (const Admitted& taken : admitted_)
        ::close(taken.descriptor);
}

void AcceptThread::Start(int listening) {
    Stop();
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without the eventfd a waiting thread could not be woken to stop, so none is started and
    // IsRunning stays false.
    if (wake_ < 0)
        return;
    stop_ = false;
    // The loop takes connections until none waits: an accept must never wait for the next one.
    const int flags = ::fcntl(listening, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(listening, F_SETFL, flags | O_NONBLOCK);
    thread_ = std::thread([this, listening] { Run(listening); });
}

void AcceptThread::Stop() {
    if (!thread_.joinable())
        return;
    // Set before the wake, so that the loop finds it when poll returns. The eventfd is closed only
    // after the join, because the thread polls it until then.
    stop_ = true;
    Wake();
    thread_.join();
    ::close(wake_);
    wake_ = -1;
}

void AcceptThread::SetAccepting(bool accepting) {
    accepting_ = accepting;
    // A poll under way still watches the set chosen before the change; waking it makes the loop
    // build the set anew.
    Wake();
}

void AcceptThread::Wake() {
    if (wake_ >= 0) {
        const quint64 one = 1;
        // The result can be ignored: a non-blocking write fails on a full counter, and a full
        // counter already keeps the eventfd readable.
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
}

void AcceptThread::Run(int listening) {
    while (!stop_) {
        // A suspended accepting leaves the listening socket out of the wait altogether.
        pollfd ready[2] = {{wake_, POLLIN, 0}, {accepting_ ? listening : -1, POLLIN, 0}};
        // After an interrupted poll both revents are still zero, so the round does nothing and the
        // loop starts over.
        if (::poll(ready, 2, -1) < 0 && errno != EINTR)
            break;
        if (ready[0].revents & POLLIN) {
            // Reading resets the counter, so several wakes count as one; left unread, it would
            // make every later poll return at once.
            quint64 count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        }
        if (ready[1].revents & POLLIN) {
            // Connections beyond the round's limit stay queued, and the next poll reports the
            // socket readable again immediately.
            for (int taken = 0; taken < TakenPerRound && !stop_ && accepting_; ++taken)
                if (!TakeOne(listening))
                    break;
        }
    }
}

bool AcceptThread::TakeOne(int listening) {
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    const int descriptor = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                     SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor < 0) {
        const int error = errno;
        // These concern one attempt only, so the round goes on to the next connection.
        if (error == EINTR || error == ECONNABORTED)
            return true;
        if (OutOfDescriptors(error)) {
            // Cleared here, before the next poll: the connection still waiting would otherwise
            // make it return at once, again and again.
            accepting_ = false;
            const QString why = QString::fromLocal8Bit(std::strerror(error));
            QPointer<AcceptThread> self(this);
            // Queued so that the signal is emitted from the object's own thread, not from this
            // one.
            QMetaObject::invokeMethod(
                this,
                [self, why] {
                    if (self)
                        emit self->Exhausted(why);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    ++accepted_;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength);
    const QHostAddress peerAddress(reinterpret_cast<const sockaddr*>(&peer));
    const QHostAddress localAddress(reinterpret_cast<const sockaddr*>(&local));
    const auto portOf = [](const sockaddr_storage& address) -> quint16 {
        if (address.ss_family == AF_INET)
            return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
        if (address.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
        return 0;
    };
    const LoopbackPeerAccount::Connection connection{peerAddress, portOf(peer), localAddress,
                                                     portOf(local)};
    Note(descriptor, connection, judge_(connection));
    return true;
}

void AcceptThread::Note(int descriptor, const LoopbackPeerAccount::Connection& connection,
                        const Verdict& verdict) {
    if (!verdict.admitted) {
        ::close(descriptor);
        // Counted even when the reason is empty and no entry is made for the owner.
        ++refused_;
        if (verdict.reason.isEmpty())
            return;
    }
    std::lock_guard lock(pendingMutex_);
    if (verdict.admitted) {
        admitted_.push_back(Admitted{descriptor, verdict.account});
    } else {
        const QString address = PeerAddress::Text(connection.peer);
        // The separators keep different triples apart: account "ab" with reason "c" does not meet
        // "a" with "bc".
        const QString key =
            address + QLatin1Char('\n') + verdict.account + QLatin1Char('\n') + verdict.reason;
        const auto known = refusalIndex_.constFind(key);
        if (known != refusalIndex_.cend()) {
            ++refusals_[*known].count;
        } else {
            // The size before the append is the position the new entry takes.
            refusalIndex_.insert(key, refusals_.size());
            refusals_.push_back(Refusals{address, verdict.account, verdict.reason, 1});
        }
    }
    // The flag shares the lists' lock, so whatever is added before Deliver swaps them goes with
    // the call already posted. One admission and 500 identical refusals make one post, one
    // descriptor and one entry counting 500.
    if (posted_)
        return;
    posted_ = true;
    QMetaObject::invokeMethod(this, &AcceptThread::Deliver, Qt::QueuedConnection);
}

void AcceptThread::Deliver() {
    std::vector<Admitted> admitted;
    std::vector<Refusals> refusals;
    {
        std::lock_guard lock(pendingMutex_);
        // Swapped out so that the hand-over runs without the lock and the accepting thread can go
        // on filling. The index is cleared in the same step, since its positions refer to the list
        // just taken.
        admitted.swap(admitted_);
        refusals.swap(refusals_);
        refusalIndex_.clear();
        posted_ = false;
    }
    if (handOver_)
        handOver_(admitted, refusals);
    else
        for (const Admitted& taken : admitted)
            ::close(taken.descriptor);
}

} // namespace tess
