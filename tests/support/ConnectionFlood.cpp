/*
 * Puts a server under load from inside the test process and measures or limits what the process
 * uses. `ConnectionFlood` opens raw sockets and owns their descriptors until `Close`,
 * `CpuShareWhileRunning` compares two readings of `ProcessCpuTime` with the elapsed time, and
 * `OpenFileSqueeze` lowers the descriptor limit until `Restore`. The waits run the Qt event loop,
 * so a server living in the same thread keeps working meanwhile.
 */
#include "tests/support/ConnectionFlood.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace tess::test {

namespace {
constexpr int kBatch = 40;
constexpr int kBatchPauseMs = 20;
} // namespace

ConnectionFlood::ConnectionFlood(quint16 port, int count, const QHostAddress& from,
                                 const std::function<int()>& handled) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from.toIPv4Address());
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        sockaddr_in bound{};
        socklen_t size = sizeof(bound);
        // Binding to port 0 makes the kernel choose the port at once, and `getsockname` reads it
        // before the connect. On failure the descriptor is closed here, as `descriptors_` does not
        // hold it yet, and `Count()` stays below the number asked for.
        if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
            ::close(fd);
            break;
        }
        // Non-blocking: a full queue of pending connections never stalls the test.
        ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
        descriptors_.push_back(fd);
        ports_.insert(ntohs(bound.sin_port));
        // After the 40th socket, `i` is 39 and the wait is for 40 handled. When 5 s pass without
        // that, the flood goes on regardless.
        if ((i + 1) % kBatch == 0) {
            if (handled)
                QTest::qWaitFor([&] { return handled() >= i + 1; }, 5000);
            else
                QTest::qWait(kBatchPauseMs);
        }
    }
}

ConnectionFlood::~ConnectionFlood() {
    Close();
}

void ConnectionFlood::Close() {
    for (int fd : descriptors_)
        ::close(fd);
    // Emptied so that the destructor does not close the same numbers again, which may by then
    // belong to other files. `ports_` stays readable.
    descriptors_.clear();
}

std::chrono::microseconds ProcessCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double CpuShareWhileRunning(int ms) {
    QElapsedTimer wall;
    const auto before = ProcessCpuTime();
    wall.start();
    QTest::qWait(ms);
    const auto used = ProcessCpuTime() - before;
    // 50 ms of processor time over 200 ms gives 50000 / 200000 = 0.25, and several busy threads
    // can exceed 1. The minimum of 1 avoids a division by zero.
    const qint64 elapsedUs = std::max<qint64>(1, wall.nsecsElapsed() / 1000);
    return static_cast<double>(used.count()) / static_cast<double>(elapsedUs);
}

OpenFileSqueeze::OpenFileSqueeze(int spare) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    saved_ = limit.rlim_cur;
    // With 20 descriptors open and `spare` 3, the soft limit becomes 23. The hard limit is left
    // alone, which allows raising the soft one again later.
    limit.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + spare);
    active_ = setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

OpenFileSqueeze::~OpenFileSqueeze() {
    Restore();
}

void OpenFileSqueeze::Restore() {
    // Only a limit that was really lowered is put back, and only once.
    if (!active_)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(saved_);
    setrlimit(RLIMIT_NOFILE, &limit);
    active_ = false;
}

int OpenFileSqueeze::OpenDescriptors() {
    // The listing holds one descriptor of its own while it runs.
    return static_cast<int>(
               QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                   .size()) -
           1;
}

} // namespace tess::test
