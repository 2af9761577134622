#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace tess::test {

// A TCP relay on loopback in front of a server of the test (a `FirebirdServerProcess`), on a
// thread of its own, so that it goes on relaying while the test's thread is held. Connections
// are passed through to the server, or held: accepted and never forwarded, answered or closed,
// as a server that takes connections and does not answer. A held connection is closed after
// `maxHoldMs` all the same, so that a test of a build that waits for it fails instead of
// hanging.
class HoldingRelay {
public:
    HoldingRelay(quint16 serverPort, int maxHoldMs = 30000);
    ~HoldingRelay();
    HoldingRelay(const HoldingRelay&) = delete;
    HoldingRelay& operator=(const HoldingRelay&) = delete;

    // Listens on 127.0.0.1, on a port the system chooses.
    bool Start();
    quint16 Port() const { return port_; }
    // The server prefix of a database string through the relay: "127.0.0.1/<port>:".
    QString Prefix() const;

    // Every new connection passes; those held are closed (their clients see a lost server).
    void PassAll();
    // The next new connection passes, every later one is held.
    void PassOneThenHold();
    // Every new connection is held: a server that takes connections and never speaks.
    void HoldAll();
    // Every connection passed so far is closed at once, as by a server gone.
    void CutAll();
    // Every connection passed so far stays open and nothing more goes either way: a server
    // halted under its attachments (its process stopped), whose system keeps the connections.
    // `PassAll` closes them.
    void HoldPassed();
    // Every new connection passes until the server has answered `answers` times on it (its
    // handshake), then nothing more goes either way and the connection is held: a server that
    // accepts the connection and then holds the attachment's request. `PassAll` lets new ones
    // pass whole again and closes those held.
    void PassHandshakeThenHold(int answers = 1);

    // Every new connection is taken at once and passed to the server only `delayMs` later, as
    // the suite's instance does with an engine slow to start on a busy computer: the client's
    // first packet waits in the relay meanwhile. `PassAll` passes new ones at once again.
    void PassLate(int delayMs);

    int Passed() const { return passed_.load(); }
    int Held() const { return held_.load(); }

private:
    enum class Command { None, ReleaseHeld, Cut, HoldPassed };
    void Run();
    void Post(Command command);

    const quint16 serverPort_;
    const int maxHoldMs_;
    quint16 port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> quit_{false};
    std::atomic<bool> holding_{false};
    std::atomic<int> passBudget_{0};
    std::atomic<int> handshakeAnswers_{0};
    std::atomic<int> passDelayMs_{0};
    std::atomic<int> passed_{0};
    std::atomic<int> held_{0};
    std::mutex mutex_;
    bool releaseHeld_ = false;
    bool cut_ = false;
    bool holdPassed_ = false;
    std::thread thread_;
};

} // namespace tess::test
