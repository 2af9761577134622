/*
 * Runs small network peers in forked children and brings their results back as text through a
 * pipe. ForeignChild::Start opens the pipe and forks; the child keeps only that pipe and the
 * standard descriptors, changes account, runs its work and exits, while the test drains the pipe
 * without blocking. The other classes start such children in their constructors and read their
 * answers out of the report, so an accessor called early sees only what has been written by then.
 * Their waits run the Qt event loop, which lets a server in the test's own process serve the
 * children meanwhile.
 */
#include "tests/support/ForeignAccount.h"

#include "tests/support/LoopbackAddress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess::test {

namespace {

// The longest a child lives whatever happens to its parent.
constexpr unsigned ChildLifeSeconds = 300;

// The condition is tested once more after the loop, so one that comes true in the last slice still
// counts as met.
bool WaitLoop(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Deadlines in the children use this clock because setting the system's time does not move it. 2 s
// and 5999999 ns give 2005.
qint64 MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Serves both the pipe and sockets. A short write goes on from where it stopped; an error drops
// the rest without telling the caller.
void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void WriteText(int fd, const QByteArray& text) {
    WriteAll(fd, text.constData(), static_cast<size_t>(text.size()));
}

} // namespace

bool ForeignAccount::CanSwitch() {
    return geteuid() == 0;
}

// --- ForeignChild

ForeignChild::~ForeignChild() {
    // The child is killed and reaped before its pipe goes. The writing end is still open here only
    // when the fork failed, since Start closes it after a successful one.
    Kill();
    if (readEnd_ >= 0)
        close(readEnd_);
    CloseWriteEnd();
}

bool ForeignChild::OpenPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    // Only the reading end is non-blocking, so Report cannot stall the test. The writing end still
    // blocks: a child that fills the pipe waits until the test reads.
    fcntl(readEnd_, F_SETFL, O_NONBLOCK);
    return true;
}

pid_t ForeignChild::Fork() {
    return fork();
}

bool ForeignChild::Become(uid_t uid, gid_t gid) {
    // Set in the child because a fork does not inherit a pending alarm. The signal's default
    // action ends the process.
    alarm(ChildLifeSeconds);
    if (uid != geteuid()) {
        // The order matters: groups and group id go first, because after the user id changes the
        // process may no longer change them. Real, effective and saved ids are all set, so there
        // is no way back to root. On failure Start exits with 111 and the work never runs.
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
            setresuid(uid, uid, uid) != 0)
            return false;
    }
    // Set after the change of account, which clears it: the child ends with the test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return true;
}

// Moves the writing end to 3, the first number after the standard descriptors, so that everything
// from 4 up can be closed in one range. With pipe ends 5 and 6, 6 is copied to 3 and then both
// originals are closed. If the copy fails, nothing is closed and the original end is returned.
int ForeignChild::KeepOnlyReport() {
    constexpr int Report = 3;
    if (writeEnd_ != Report && dup2(writeEnd_, Report) < 0)
        return writeEnd_;
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Where the kernel refuses this call, the descriptors are closed one by one up to the soft
    // limit.
    if (syscall(SYS_close_range, Report + 1, ~0U, 0) != 0)
        for (rlim_t fd = Report + 1; fd < limit.rlim_cur; ++fd)
            close(static_cast<int>(fd));
    return Report;
}

// Unlike exit, this skips the exit handlers, static destructors and stdio buffers copied from the
// test, which would otherwise run or be flushed a second time.
void ForeignChild::ChildExit(int code) {
    _exit(code);
}

// The parent must drop its copy after the fork: while it is open the pipe never reaches its end,
// and Done would stay false.
void ForeignChild::CloseWriteEnd() {
    if (writeEnd_ >= 0)
        close(writeEnd_);
    writeEnd_ = -1;
}

// Each call appends what has arrived to report_ and returns that same member, so a reference kept
// by the caller sees later growth. A read of 0 means the writing end is closed and sets done_; an
// empty pipe gives -1 and leaves it false.
const QByteArray& ForeignChild::Report() {
    if (readEnd_ < 0 || done_)
        return report_;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(readEnd_, buffer, sizeof buffer);
        if (got > 0) {
            report_.append(buffer, got);
            continue;
        }
        if (got == 0)
            done_ = true;
        break;
    }
    return report_;
}

bool ForeignChild::Done() {
    Report();
    return done_;
}

// Waiting also reaps a child that had already ended. The pid is then forgotten, so a second call
// cannot hit another process that was given the same number. What the child wrote before can still
// be read.
void ForeignChild::Kill() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// --- ForeignClient

ForeignClient::ForeignClient(quint16 port, const QByteArray& bytes, int expected, int ms, uid_t uid,
                             gid_t gid) {
    // Capturing by reference works here because the child runs the lambda inside Start, on its own
    // copy of this constructor's stack.
    child_.Start(uid, gid, [&](int report) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in server = LoopbackAddress(port);
        if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0)
            return 1;
        WriteText(report, "connected\n");
        WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        QByteArray answer;
        bool closed = false;
        const qint64 end = MonotonicMs() + ms;
        // Reading stops as soon as enough bytes came, so a close is seen only while more are
        // expected. With 4 expected, a server that sends 4 and closes is not reported as closed;
        // with 5 expected it is. With 0 nothing is read.
        while (answer.size() < expected && !closed) {
            const qint64 left = end - MonotonicMs();
            if (left <= 0)
                break;
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left)) <= 0)
                break;
            char buffer[256];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            // A failed read, such as a reset, counts as closed too.
            if (got <= 0)
                closed = true;
            else
                answer.append(buffer, got);
        }
        if (closed)
            WriteText(report, "closed\n");
        // Last and without a newline, because these are raw bytes: Answer takes everything after
        // the label.
        WriteText(report, "answer:" + answer);
        close(fd);
        return 0;
    });
}

bool ForeignClient::Wait(int ms) {
    return WaitLoop([this] { return child_.Done(); }, ms);
}

bool ForeignClient::Connected() {
    return child_.Report().startsWith("connected\n");
}

bool ForeignClient::ClosedByServer() {
    return child_.Report().contains("\nclosed\n");
}

// Empty both when nothing came back and when the child has not reported yet, so Wait comes first.
QByteArray ForeignClient::Answer() {
    const QByteArray& report = child_.Report();
    const qsizetype at = report.indexOf("answer:");
    return at < 0 ? QByteArray() : report.mid(at + 7);
}

// --- ForeignListener

ForeignListener::ForeignListener(const QByteArray& greeting, int ms, quint16 port, uid_t uid,
                                 gid_t gid) {
    child_.Start(uid, gid, [&](int report) {
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = LoopbackAddress(port);
        socklen_t size = sizeof address;
        // With port 0 the system picks one at the bind, and getsockname puts it into address for
        // the report. The line is written after listen, so a client may connect as soon as the
        // test knows the port.
        if (server < 0 ||
            bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(server, 64) != 0 ||
            getsockname(server, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return 1;
        WriteText(report, "port:" + QByteArray::number(ntohs(address.sin_port)) + "\n");
        std::vector<pollfd> watched{{server, POLLIN, 0}};
        const qint64 end = MonotonicMs() + ms;
        for (qint64 left = ms; left > 0; left = end - MonotonicMs()) {
            if (poll(watched.data(), watched.size(), static_cast<int>(left)) <= 0)
                break;
            for (size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].fd < 0 || !(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[256];
                const ssize_t read = recv(watched[i].fd, buffer, sizeof buffer, 0);
                if (read > 0) {
                    // Hexadecimal keeps a newline in the data from splitting the line: "A" and a
                    // newline become "got:410a".
                    WriteText(report, "got:" + QByteArray(buffer, read).toHex() + "\n");
                    continue;
                }
                close(watched[i].fd);
                watched[i].fd = -1;
            }
            if (watched[0].revents & POLLIN) {
                const int peer = accept(server, nullptr, nullptr);
                if (peer >= 0) {
                    // Reported before the greeting is sent, so a client that has read the greeting
                    // is already counted in the pipe.
                    WriteText(report, "accepted\n");
                    WriteAll(peer, greeting.constData(), static_cast<size_t>(greeting.size()));
                    watched.push_back({peer, POLLIN, 0});
                }
            }
        }
        return 0;
    });
}

quint16 ForeignListener::WaitListening(int ms) {
    WaitLoop([this] { return child_.Report().contains('\n') || child_.Done(); }, ms);
    const QByteArray& report = child_.Report();
    if (!report.startsWith("port:"))
        return 0;
    // In "port:5000" the newline is at 9, so 4 characters are taken from 5 on.
    return static_cast<quint16>(report.mid(5, report.indexOf('\n') - 5).toUInt());
}

int ForeignListener::Accepted() {
    return static_cast<int>(child_.Report().count("accepted\n"));
}

QByteArray ForeignListener::Received() {
    QByteArray got;
    for (const QByteArray& line : child_.Report().split('\n'))
        if (line.startsWith("got:"))
            got += QByteArray::fromHex(line.mid(4));
    return got;
}

// --- ForeignFlood

ForeignFlood::ForeignFlood(quint16 port, int loops, int count, int ms, uid_t uid, gid_t gid,
                           const char* from) {
    for (int i = 0; i < loops; ++i) {
        // Held by pointer because a ForeignChild can be neither copied nor moved.
        auto child = std::make_unique<ForeignChild>();
        child->Start(uid, gid, [&](int report) {
            const sockaddr_in server = LoopbackAddress(port);
            // Port 0 fixes only the source address and leaves the port to the system.
            sockaddr_in local = LoopbackAddress(0);
            if (from)
                inet_pton(AF_INET, from, &local.sin_addr);
            const qint64 end = MonotonicMs() + ms;
            qint64 made = 0;
            // A failed bind or connect uses up one of the tries but is not counted in made.
            for (int n = 0; n < count && MonotonicMs() < end; ++n) {
                const int fd = socket(AF_INET, SOCK_STREAM, 0);
                if (fd < 0)
                    break;
                if (from &&
                    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
                    close(fd);
                    continue;
                }
                if (connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0)
                    ++made;
                close(fd);
            }
            // Written once at the end, so a child killed earlier adds nothing to the total.
            WriteText(report, QByteArray::number(made));
            return 0;
        });
        children_.push_back(std::move(child));
    }
}

// After a timeout the children still running count as 0: reports of "200", "198" and nothing give
// 398.
qint64 ForeignFlood::Wait(int ms) {
    WaitLoop(
        [this] {
            for (auto& child : children_)
                if (!child->Done())
                    return false;
            return true;
        },
        ms);
    qint64 made = 0;
    for (auto& child : children_)
        made += child->Report().toLongLong();
    return made;
}

void ForeignFlood::Stop() {
    for (auto& child : children_)
        child->Kill();
}

// --- PortSquatter

PortSquatter::PortSquatter(const char* address, quint16 port, int everyMs, int ms, bool listen,
                           uid_t uid, gid_t gid) {
    child_.Start(uid, gid, [&](int report) {
        // An IPv6 address is tried on its side alone (IPv6 only), as a stranger who wants the
        // side a program left open does.
        const bool v6 = std::strchr(address, ':') != nullptr;
        // Large enough for either family; wantedSize tells bind which of the two it holds.
        sockaddr_storage wanted{};
        socklen_t wantedSize = 0;
        if (v6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&wanted);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            // An address that does not parse ends the child before "started", so WaitStarted gives
            // false and Wait gives -1.
            if (inet_pton(AF_INET6, address, &in6->sin6_addr) != 1)
                return 1;
            wantedSize = sizeof *in6;
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&wanted);
            *in4 = LoopbackAddress(port);
            if (inet_pton(AF_INET, address, &in4->sin_addr) != 1)
                return 1;
            wantedSize = sizeof *in4;
        }
        const qint64 end = MonotonicMs() + ms;
        int attempts = 0;
        int held = -1;
        // Goes on after the port is taken, only sleeping, because the child's exit is what
        // releases it.
        while (MonotonicMs() < end) {
            if (held < 0) {
                const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
                ++attempts;
                // Written once, ahead of the first bind, so it says that the tries have begun and
                // nothing of their result.
                if (attempts == 1)
                    WriteText(report, "started\n");
                // As a program that listens does: the closed connections' time-wait entries
                // on the port never keep it out.
                const int reuse = 1;
                // The port counts as held only when every step succeeds; otherwise the socket is
                // closed and a new one is tried after the pause. The function needs its :: because
                // the parameter listen hides it.
                if (fd >= 0 &&
                    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
                    (!v6 || setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &reuse, sizeof reuse) == 0) &&
                    bind(fd, reinterpret_cast<const sockaddr*>(&wanted), wantedSize) == 0 &&
                    (!listen || ::listen(fd, 16) == 0)) {
                    held = fd;
                    WriteText(report, "bound\n");
                } else if (fd >= 0) {
                    close(fd);
                }
            }
            // everyMs must be below 1000, since nanosleep rejects a nanosecond part of a full
            // second or more: 20 gives 20000000.
            const timespec pause{0, static_cast<long>(everyMs) * 1000000L};
            nanosleep(&pause, nullptr);
        }
        WriteText(report, "attempts:" + QByteArray::number(attempts) + '\n');
        return 0;
    });
}

// The wait also ends when the child does, so the line itself is looked for again to tell the two
// apart.
bool PortSquatter::WaitStarted(int ms) {
    return WaitLoop([this] { return child_.Report().contains("started\n") || child_.Done(); },
                    ms) &&
           child_.Report().contains("started\n");
}

bool PortSquatter::WaitBound(int ms) {
    WaitLoop([this] { return Bound() || child_.Done(); }, ms);
    return Bound();
}

bool PortSquatter::Bound() {
    return child_.Report().contains("bound\n");
}

// The count stops growing once the port is held and includes the try that took it.
int PortSquatter::Wait(int ms) {
    WaitLoop([this] { return child_.Done(); }, ms);
    const QByteArray& report = child_.Report();
    const qsizetype at = report.indexOf("attempts:");
    return at < 0 ? -1 : report.mid(at + 9).trimmed().toInt();
}

// --- SocketHoard

SocketHoard::SocketHoard(int pairs, uid_t uid, gid_t gid) {
    while (pairs > 0) {
        // Each pair costs its child two descriptors, and a process may open only so many, so the
        // load is split: 9000 pairs make children of 4000, 4000 and 1000.
        const int share = std::min(pairs, PairsPerChild);
        pairs -= share;
        auto child = std::make_unique<ForeignChild>();
        child->Start(uid, gid, [share](int report) {
            const int listener = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = LoopbackAddress(0);
            socklen_t size = sizeof address;
            if (listener < 0 ||
                bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                listen(listener, 128) != 0 ||
                getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
                return 1;
            int held = 0;
            for (; held < share; ++held) {
                const int client = socket(AF_INET, SOCK_STREAM, 0);
                // One thread can do both ends because connect completes through the listener's
                // backlog before accept is called. The accepted descriptor is not kept, yet stays
                // open until the process ends. The first failure stops the loop, and held tells
                // how many pairs were really made.
                if (client < 0 ||
                    connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                        0 ||
                    accept(listener, nullptr, nullptr) < 0)
                    break;
            }
            WriteText(report, QByteArray::number(held) + '\n');
            // Held until the test kills the child (or its time is over).
            for (;;)
                pause();
        });
        wanted_.push_back(share);
        children_.push_back(std::move(child));
    }
}

int SocketHoard::WaitHeld(int ms) {
    // The newline shows that the number is complete. A child that ended without one also stops the
    // wait and adds 0 to the sum.
    const auto allReported = [this] {
        for (auto& child : children_)
            if (!child->Report().endsWith('\n') && !child->Done())
                return false;
        return true;
    };
    WaitLoop(allReported, ms);
    int held = 0;
    for (auto& child : children_)
        held += child->Report().trimmed().toInt();
    return held;
}

} // namespace tess::test
