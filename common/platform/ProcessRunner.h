#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
    };

    struct Result {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;
        QByteArray errorOutput; // only when asked for
        bool Succeeded() const { return started && !timedOut && exitCode == 0; }
    };

    // Runs the program and waits for its end; a program still running at the limit is killed.
    static Result Run(const Request& request);

    // Runs the program and waits for its end (no limit when timeoutMs < 0), its input empty.
    static Result RunAndWait(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& extraEnvironment = {}, int timeoutMs = -1);

    // Starts the program without waiting; true when it started.
    static bool StartDetached(const QString& program, const QStringList& arguments = {},
                              qint64* pid = nullptr);
};

} // namespace tess
