#include "common/platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tess {

const int TerminationSignals::Handled[3] = {SIGTERM, SIGINT, SIGHUP};

namespace {

// The pipe lives as long as the process: a signal that arrives while an object is being
// replaced still finds an open descriptor.
int pipeRead = -1;
std::atomic<int> pipeWrite{-1};
TerminationSignals* current = nullptr;

void OnSignal(int number) {
    // Only async-signal-safe calls here; errno is kept for the code the signal interrupted.
    const int savedErrno = errno;
    const int fd = pipeWrite.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool OpenPipe() {
    if (pipeRead >= 0)
        return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    pipeRead = fds[0];
    pipeWrite.store(fds[1]);
    return true;
}

void DrainPipe(QList<int>* numbers) {
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(pipeRead, buffer, sizeof buffer);
        if (n > 0) {
            if (numbers)
                for (ssize_t i = 0; i < n; ++i)
                    numbers->append(buffer[i]);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // empty (EAGAIN) or closed
    }
}

} // namespace

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the pipe lock-free");

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    Q_ASSERT_X(!current, "TerminationSignals", "one object a process at a time");
    current = this;
    if (!OpenPipe()) {
        qWarning("TerminationSignals: no pipe (errno %d); termination signals keep their default",
                 errno);
        return;
    }
    DrainPipe(nullptr); // what arrived while no object listened is not this object's request
    notifier_ = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::ReadPending);
    Install();
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : Handled)
        ::sigaction(number, &action, nullptr);
    if (current == this)
        current = nullptr;
}

bool TerminationSignals::Install() {
    if (!notifier_)
        return false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // SA_RESTART: a system call of another thread that the signal interrupts goes on.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (const int number : Handled)
        ok = ::sigaction(number, &action, nullptr) == 0 && ok;
    return ok;
}

bool TerminationSignals::IsInstalled() {
    for (const int number : Handled) {
        struct sigaction action {};
        if (::sigaction(number, nullptr, &action) != 0 || (action.sa_flags & SA_SIGINFO) ||
            action.sa_handler != OnSignal)
            return false;
    }
    return true;
}

void TerminationSignals::ReadPending() {
    QList<int> numbers;
    DrainPipe(&numbers);
    for (const int number : numbers)
        emit Requested(number);
}

} // namespace tess
