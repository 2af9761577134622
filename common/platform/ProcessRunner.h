#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace tess {

// Starts programs with an argument list (never through a shell, so no argument can become a
// command) and an optional set of extra environment variables, the way to hand a tool a secret
// without putting it on its command line.
class ProcessRunner {
public:
    // One run: the program, its arguments, the variables added to this process's environment,
    // what it reads on its standard input (then closed; nothing: an empty input) and whether its
    // error output is kept (else it goes to this process's own error output).
    struct Request {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
        QByteArray standardInput;
        bool captureErrorOutput = false;
        int timeoutMs = -1; // < 0: no limit
        // Asked about the running program (its process id) as soon as it started, then every
        // `watchIntervalMs` until it ends: an answer that is not empty stops it (killed), and
        // is the result's `stopped`. Empty: not watched.
        std::function<QString(qint64 pid)> watch;
        int watchIntervalMs = 20;
    };

    struct Result {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;
        QByteArray errorOutput; // only when asked for
        // Why the watch stopped the program (empty: it did not).
        QString stopped;
        bool Succeeded() const {
            return started && !timedOut && stopped.isEmpty() && exitCode == 0;
        }
    };

    // Runs the program and waits for its end; a program still running at the limit, or one its
    // watch stops, is killed. A request with the value of one of its environment's *PASSWORD
    // variables (of `MinimumCheckedSecret` characters or more) in an argument is not started:
    // `stopped` says so (`SecretInArguments`).
    static Result Run(const Request& request);
    static constexpr int MinimumCheckedSecret = 4;
    // Why the request must not start (a password in its arguments), empty when it may.
    static QString SecretInArguments(const Request& request);

    // Runs the program and waits for its end (no limit when timeoutMs < 0), its input empty.
    static Result RunAndWait(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& extraEnvironment = {}, int timeoutMs = -1);

    // Starts the program without waiting, in a session of its own that outlives this process;
    // true when it started (its executable was run).
    static bool StartDetached(const QString& program, const QStringList& arguments = {},
                              qint64* pid = nullptr);

    // In a child between its fork and its exec: every descriptor above the standard three is
    // closed by the exec. A program started is handed none of this process's files: the
    // embedded Firebird engine keeps its database and lock files open without that flag, and
    // their locks would go on in the program after this one detached (its engine then removes
    // the lock table still held there). Only async-signal-safe calls.
    static void CloseInheritedDescriptors();
};

} // namespace tess
