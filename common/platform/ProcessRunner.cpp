/*
 * Runs other programs, either waiting for their end under an optional time limit and watch, or
 * leaving them in a session of their own. Both ways run the same step between the child's fork and
 * its exec, which marks the descriptors above the standard three so that the exec closes them. The
 * waited run goes through QProcess, after refusing a request whose password also stands in its
 * arguments. The detached one forks twice by hand and learns over a pipe whether the exec went
 * through.
 */
#include "common/platform/ProcessRunner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

// Reads exactly `size` bytes unless the other end closed first; the count read.
ssize_t ReadAll(int fd, void* buffer, size_t size) {
    // A pipe may give fewer bytes than asked for, so reads add up until the buffer is full.
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a real error both end the loop: the caller tells them from a full read
        // by the count alone.
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Gives up silently on an error: the reader at the other end then sees a short read.
void WriteAll(int fd, const void* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, static_cast<const char*>(buffer) + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<size_t>(put);
    }
}

} // namespace

void ProcessRunner::CloseInheritedDescriptors() {
    // The flag is set rather than the descriptors closed at once: StartDetached's child still
    // needs its pipe after this call, to report an exec that fails.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // A kernel without the flag: one descriptor at a time, up to the limit.
    rlimit limit{};
    // With no limit, or one that cannot be read, the numbers up to 65535 are tried; fcntl merely
    // fails on those not open.
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : 65536;
    for (rlim_t fd = 3; fd < last; ++fd)
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

QString ProcessRunner::SecretInArguments(const Request& request) {
    // Only the variables the request adds are looked at, not those inherited from this process.
    for (const QString& name : request.environment.keys()) {
        if (!name.endsWith(QLatin1String("PASSWORD")))
            continue;
        const QString secret = request.environment.value(name);
        // An empty value is contained in every string and would refuse any request that has
        // arguments; one of 1 to 3 characters would often match by chance.
        if (secret.size() < MinimumCheckedSecret)
            continue;
        for (const QString& argument : request.arguments)
            if (argument.contains(secret))
                return QStringLiteral("%1 non lancé : le mot de passe de %2 figure dans ses "
                                      "arguments")
                    .arg(request.program, name);
    }
    return QString();
}

ProcessRunner::Result ProcessRunner::Run(const Request& request) {
    Result result;
    // Every account of the machine reads a program's arguments: a password handed through the
    // environment must not be one of them too.
    result.stopped = SecretInArguments(request);
    if (!result.stopped.isEmpty())
        return result;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted over the inherited variables, so the request's value wins where both have the name.
    environment.insert(request.environment);
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier(&ProcessRunner::CloseInheritedDescriptors);
    process.setProcessChannelMode(request.captureErrorOutput ? QProcess::SeparateChannels
                                                             : QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    // An input left as an open pipe would make a program that reads it wait; the null device gives
    // it end of file at once.
    if (request.standardInput.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(request.program, request.arguments);
    // Starting has no time limit of its own: `timeoutMs` counts only from here on.
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    if (!request.standardInput.isEmpty()) {
        process.write(request.standardInput);
        // QProcess closes the channel once the data is written, and the program then sees the end
        // of its input.
        process.closeWriteChannel();
    }
    const QDeadlineTimer limit(request.timeoutMs < 0 ? QDeadlineTimer::Forever
                                                     : QDeadlineTimer(request.timeoutMs));
    for (;;) {
        if (request.watch) {
            result.stopped = request.watch(process.processId());
            if (!result.stopped.isEmpty()) {
                process.kill();
                process.waitForFinished(5000);
                return result;
            }
        }
        qint64 wait = limit.isForever() ? -1 : limit.remainingTime();
        // The wait is the shorter of the time left and the interval: with 1000 ms left and an
        // interval of 20 it is 20, with 5 ms left it is 5, with no limit it is 20. An interval of
        // 0 or less becomes 1, so that the loop does not spin.
        if (request.watch) {
            const qint64 interval = std::max(request.watchIntervalMs, 1);
            wait = wait < 0 ? interval : std::min(wait, interval);
        }
        // waitForFinished also answers false for a program that had already ended, hence the look
        // at the state.
        if (process.waitForFinished(static_cast<int>(wait)) ||
            process.state() == QProcess::NotRunning)
            break;
        if (limit.hasExpired()) {
            result.timedOut = true;
            process.kill();
            process.waitForFinished(5000);
            return result;
        }
    }
    if (request.captureErrorOutput)
        result.errorOutput = process.readAllStandardError();
    // A program ended by a signal has no exit code of its own and gives -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

ProcessRunner::Result ProcessRunner::RunAndWait(const QString& program,
                                                const QStringList& arguments,
                                                const QProcessEnvironment& extraEnvironment,
                                                int timeoutMs) {
    Request request;
    request.program = program;
    request.arguments = arguments;
    request.environment = extraEnvironment;
    request.timeoutMs = timeoutMs;
    return Run(request);
}

bool ProcessRunner::StartDetached(const QString& program, const QStringList& arguments,
                                  qint64* pid) {
    // Qt's own detached start hands the program every descriptor without the close-on-exec
    // flag and runs no code of ours in the child: started here, by a fork in a new session
    // whose child runs the program and is left to init.
    const QString found =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return false;
    // All that the exec needs is built before the fork: if this process has threads, allocating
    // memory in the child could block on a lock another thread held.
    std::vector<QByteArray> words{QFile::encodeName(found)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    // These pointers lead into `words`, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The child's id, then the exec's errno when it failed (nothing more when it went through:
    // the exec closed the pipe).
    int report[2];
    // Close-on-exec is what makes a successful exec show as end of file; without it the reader
    // would wait as long as the program keeps the pipe open.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0) {
            CloseInheritedDescriptors();
            // Blocked signals and an ignored SIGPIPE would survive the exec, so both are put back
            // to their defaults for the program.
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            ::execv(argv[0], argv.data());
            const int error = errno;
            WriteAll(report[1], &error, sizeof error);
            ::_exit(127);
        }
        // When the second fork failed this sends -1, which the reader refuses.
        WriteAll(report[1], &child, sizeof child);
        ::_exit(0);
    }
    ::close(report[1]);
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_t child = -1;
    int error = 0;
    // Started means one id and then end of file, which comes only because this process closed its
    // own write end above. After a failed exec the pipe holds two values, so the second read is
    // not empty, whichever was written first.
    const bool started = ReadAll(report[0], &child, sizeof child) == sizeof child && child > 0 &&
                         ReadAll(report[0], &error, sizeof error) == 0;
    ::close(report[0]);
    if (started && pid)
        *pid = child;
    return started;
}

} // namespace tess
