#pragma once

#include <QHostAddress>
#include <QSet>
#include <chrono>
#include <functional>
#include <vector>

namespace tess::test {

// Idle TCP connections as a flood makes them: plain non-blocking sockets from `from` to the
// port on 127.0.0.1, opened in batches (the event loop runs a moment between two, so that the
// server's queue of pending connections never overflows), never written to, closed with the
// object. They cost the test's event loop nothing.
class ConnectionFlood {
public:
    // `handled`, when given, tells how many of them the server has taken or refused so far:
    // each batch then waits for the server to catch up, so that none waits for a retry of its
    // connection request.
    ConnectionFlood(quint16 port, int count, const QHostAddress& from = QHostAddress::LocalHost,
                    const std::function<int()>& handled = {});
    ~ConnectionFlood();
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    // The local ports of the connections (known before they connect).
    const QSet<quint16>& LocalPorts() const { return ports_; }
    int Count() const { return static_cast<int>(descriptors_.size()); }
    void Close();

private:
    std::vector<int> descriptors_;
    QSet<quint16> ports_;
};

// Processor time of the whole process, user and system, every thread.
std::chrono::microseconds ProcessCpuTime();
// The share of one processor the process took while its event loop ran for `ms`.
double CpuShareWhileRunning(int ms);

// Lowers the soft limit of open files to the descriptors open now plus `spare`, so that the
// program finds almost none free and the next sockets or files soon fail with "too many open
// files"; the limit comes back with the object (or `Restore`).
class OpenFileSqueeze {
public:
    explicit OpenFileSqueeze(int spare);
    ~OpenFileSqueeze();
    void Restore();
    static int OpenDescriptors();

private:
    unsigned long long saved_ = 0;
    bool active_ = false;
};

} // namespace tess::test
