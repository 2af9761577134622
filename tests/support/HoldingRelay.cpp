/*
 * Relays TCP connections from a thread that runs a single poll loop, while the test's thread
 * changes what becomes of them. The loop alone owns the connections, in three lists: pairs being
 * relayed, connections held, and connections waiting for their delay. The test's calls reach it in
 * two ways: atomics decide about new connections, while commands posted under the mutex act on
 * existing ones and wake the loop through a pipe. `Start` has to succeed before anything is
 * relayed.
 */
#include "tests/support/HoldingRelay.h"

#include "tests/support/LoopbackAddress.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace tess::test {

namespace {

using Clock = std::chrono::steady_clock;

// Writes the whole buffer; false when the peer is gone.
bool SendAll(int fd, const char* data, ssize_t size) {
    // send may take only part of the buffer, so the rest is offered again. MSG_NOSIGNAL turns a
    // broken connection into an error result instead of a SIGPIPE, which would by default end the
    // test program.
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

struct Pair {
    int client;
    int server;
    // Server answers still relayed before the pair is held (0: relayed whole).
    int answersLeft = 0;
};

// One descriptor left open and unread. In the held list `since` counts towards `maxHoldMs_`, in
// the late list towards the delay.
struct HeldConnection {
    int fd;
    Clock::time_point since;
};

} // namespace

HoldingRelay::HoldingRelay(quint16 serverPort, int maxHoldMs)
    : serverPort_(serverPort), maxHoldMs_(maxHoldMs) {}

HoldingRelay::~HoldingRelay() {
    quit_.store(true);
    // None sets no flag; it only writes the wake byte, so that the loop sees `quit_` without
    // waiting out its poll. The descriptors are closed after the join because the loop uses them
    // until it ends.
    Post(Command::None);
    if (thread_.joinable())
        thread_.join();
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

QString HoldingRelay::Prefix() const {
    return QStringLiteral("127.0.0.1/%1:").arg(port_);
}

bool HoldingRelay::Start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Both pipe ends are non-blocking: the loop can drain the pipe until it is empty, and a full
    // pipe does not stop the test's thread.
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    port_ = ntohs(address.sin_port);
    // Last, since the thread uses the listener and the pipe from its first round.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void HoldingRelay::PassAll() {
    holding_.store(false);
    handshakeAnswers_.store(0);
    passDelayMs_.store(0);
    Post(Command::ReleaseHeld);
}

void HoldingRelay::PassHandshakeThenHold(int answers) {
    holding_.store(false);
    handshakeAnswers_.store(answers);
}

void HoldingRelay::PassLate(int delayMs) {
    holding_.store(false);
    handshakeAnswers_.store(0);
    passDelayMs_.store(delayMs);
}

void HoldingRelay::PassOneThenHold() {
    // The budget goes in before holding starts; the other way round, the loop could see holding
    // with no budget and hold the connection meant to pass.
    passBudget_.store(1);
    holding_.store(true);
}

void HoldingRelay::HoldAll() {
    passBudget_.store(0);
    holding_.store(true);
}

void HoldingRelay::CutAll() {
    Post(Command::Cut);
}

void HoldingRelay::HoldPassed() {
    Post(Command::HoldPassed);
}

void HoldingRelay::Post(Command command) {
    {
        std::lock_guard lock(mutex_);
        // The flags add up, so commands posted before the loop wakes are all seen in the same
        // round.
        releaseHeld_ = releaseHeld_ || command == Command::ReleaseHeld;
        cut_ = cut_ || command == Command::Cut;
        holdPassed_ = holdPassed_ || command == Command::HoldPassed;
    }
    if (wake_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
    }
}

void HoldingRelay::Run() {
    std::vector<Pair> pairs;
    std::vector<HeldConnection> held;
    // Connections taken and passed once their time comes.
    std::vector<HeldConnection> late;
    const auto passOn = [&](int client) {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(serverPort_);
        if (server >= 0 &&
            ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // The number of answers is fixed for the pair here; a later change of mode counts for
            // later pairs only.
            pairs.push_back({client, server, handshakeAnswers_.load()});
            ++passed_;
            return;
        }
        if (server >= 0)
            ::close(server);
        ::close(client);
    };
    const auto closePair = [](const Pair& pair) {
        ::close(pair.client);
        ::close(pair.server);
    };
    while (!quit_.load()) {
        // Slot 0 is the wake pipe, slot 1 the listener, and pair i has its client at 2 + 2i and
        // its server at 3 + 2i, so pair 1 is at 4 and 5. The order has to match `pairs` until the
        // data is relayed.
        std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair& pair : pairs) {
            polled.push_back({pair.client, POLLIN, 0});
            polled.push_back({pair.server, POLLIN, 0});
        }
        ::poll(polled.data(), polled.size(), 100);

        if (polled[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
            std::lock_guard lock(mutex_);
            // A cut closes the held connections too, and wins over a hold of the passed ones
            // posted with it. This comes before pairs are moved to `held`, so that a release does
            // not close those just moved.
            if (releaseHeld_ || cut_) {
                for (const HeldConnection& h : held)
                    ::close(h.fd);
                held.clear();
            }
            if (cut_ || holdPassed_) {
                for (const Pair& pair : pairs) {
                    if (cut_) {
                        closePair(pair);
                        continue;
                    }
                    held.push_back({pair.client, Clock::now()});
                    held.push_back({pair.server, Clock::now()});
                    ++held_;
                }
                pairs.clear();
                // The slots of the pairs just removed go too, leaving the pipe and the listener.
                polled.resize(2);
            }
            releaseHeld_ = cut_ = holdPassed_ = false;
        }

        // Data both ways; a side that closes closes the pair. A pair whose handshake has been
        // answered is held from then on, both its ends.
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& pair = pairs[i];
            bool open = true;
            bool answered = false;
            for (int side = 0; side < 2 && open && 2 + 2 * i + side < polled.size(); ++side) {
                if (!(polled[2 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = side == 0 ? pair.client : pair.server;
                const int to = side == 0 ? pair.server : pair.client;
                char buffer[16384];
                const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
                open = got > 0 && SendAll(to, buffer, got);
                // Whatever one read from the server brings counts as one answer, so an answer
                // arriving in two rounds counts twice.
                answered = answered || (open && side == 1);
            }
            // The answer has been relayed before it is counted. With 2 to go, the first leaves 1
            // and the pair is kept, the second leaves 0 and the pair is held; a pair that began
            // with 0 never gets here.
            if (open && answered && pair.answersLeft > 0 && --pair.answersLeft == 0) {
                held.push_back({pair.client, Clock::now()});
                held.push_back({pair.server, Clock::now()});
                ++held_;
            } else if (open) {
                kept.push_back(pair);
            } else {
                closePair(pair);
            }
        }
        pairs.swap(kept);

        // New connections are taken after the relaying, since a new pair has no slot in `polled`
        // before the next round.
        if (polled[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // The budget is spent only while holding. The exchange fails if the test has
                // stored a different budget since the load, and the connection is then held.
                int budget = passBudget_.load();
                const bool pass =
                    !holding_.load() ||
                    (budget > 0 && passBudget_.compare_exchange_strong(budget, budget - 1));
                if (!pass) {
                    held.push_back({client, Clock::now()});
                    ++held_;
                } else if (passDelayMs_.load() > 0) {
                    late.push_back({client, Clock::now()});
                } else {
                    passOn(client);
                }
            }
        }

        const Clock::time_point now = Clock::now();
        std::vector<HeldConnection> waiting;
        for (const HeldConnection& l : late) {
            // The delay is read anew each round, so `PassAll` lets the waiting ones go as well. An
            // idle poll lasts up to 100 ms: a delay of 250 ms can become about 350.
            if (now - l.since >= std::chrono::milliseconds(passDelayMs_.load()))
                passOn(l.fd);
            else
                waiting.push_back(l);
        }
        late.swap(waiting);
        std::vector<HeldConnection> still;
        for (const HeldConnection& h : held) {
            if (now - h.since >= std::chrono::milliseconds(maxHoldMs_))
                ::close(h.fd);
            else
                still.push_back(h);
        }
        held.swap(still);
    }
    for (const Pair& pair : pairs)
        closePair(pair);
    for (const HeldConnection& h : held)
        ::close(h.fd);
    for (const HeldConnection& l : late)
        ::close(l.fd);
}

} // namespace tess::test
