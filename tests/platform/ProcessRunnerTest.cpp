#include "common/platform/ProcessRunner.h"
#include "common/platform/ProcessLauncher.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace tess {
namespace {

// /bin/sh stands in for a tool here: the runner itself never starts a shell.
ProcessRunner::Request Shell(const QString& script) {
    ProcessRunner::Request request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), script};
    return request;
}

TEST(ProcessRunner, GivesTheInputAndTheEnvironmentAndKeepsTheErrorOutputWhenAsked) {
    auto request = Shell(QStringLiteral("cat >&2; printf '%s' \"$RUNNER_SECRET\" >&2; exit 3"));
    request.standardInput = "modify x\nquit\n";
    request.environment.insert(QStringLiteral("RUNNER_SECRET"), QStringLiteral("s3cret"));
    request.captureErrorOutput = true;
    const auto result = ProcessLauncher().Run(request);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.errorOutput, QByteArray("modify x\nquit\ns3cret"));
    EXPECT_FALSE(result.Succeeded());
}

// A watched run: the watch is asked with the program's id from its start, and the answer that
// stops it ends the program at once; a watch that never stops it changes nothing of the run
// (its input, error output and code), and the limit still holds.
TEST(ProcessRunner, AWatchStopsTheProgramOnlyWhenItAnswers) {
    struct Case {
        const char* what;
        const char* script;
        int stopAtLook; // 0: never
        int timeoutMs;
        bool succeeded;
        bool timedOut;
        int exitCode;
    };
    const Case cases[] = {
        {"stopped at the first look", "sleep 600", 1, -1, false, false, -1},
        {"stopped at a later look", "sleep 600", 5, -1, false, false, -1},
        {"never stopped: the run as without a watch", "cat >&2; exit 0", 0, -1, true, false, 0},
        {"never stopped: its code kept", "cat >/dev/null; exit 4", 0, -1, false, false, 4},
        {"never stopped: the limit still holds", "sleep 600", 0, 300, false, true, -1},
    };
    for (const Case& c : cases) {
        auto request = Shell(QString::fromLatin1(c.script));
        request.standardInput = "line\n";
        request.captureErrorOutput = true;
        request.timeoutMs = c.timeoutMs;
        request.watchIntervalMs = 5;
        int looks = 0;
        qint64 watched = 0;
        request.watch = [&](qint64 pid) {
            watched = pid;
            ++looks;
            return looks == c.stopAtLook ? QStringLiteral("held by another") : QString();
        };
        const QDeadlineTimer bound(120000);
        const auto result = ProcessRunner::Run(request);
        EXPECT_FALSE(bound.hasExpired()) << c.what;
        EXPECT_TRUE(result.started) << c.what;
        EXPECT_GT(watched, 0) << c.what;
        EXPECT_EQ(result.Succeeded(), c.succeeded) << c.what;
        EXPECT_EQ(result.timedOut, c.timedOut) << c.what;
        EXPECT_EQ(result.stopped, c.stopAtLook > 0 ? QStringLiteral("held by another") : QString())
            << c.what;
        if (c.stopAtLook > 0) {
            EXPECT_EQ(looks, c.stopAtLook) << c.what;
            // The program is gone (killed and reaped): its id names no process any more.
            EXPECT_NE(::kill(static_cast<pid_t>(watched), 0), 0) << c.what;
        }
        if (!c.timedOut && c.stopAtLook == 0) {
            EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
            if (c.succeeded)
                EXPECT_EQ(result.errorOutput, QByteArray("line\n")) << c.what;
        }
    }
}

TEST(ProcessRunner, WithoutInputTheProgramReadsAnEndAtOnce) {
    auto request = Shell(QStringLiteral("cat; exit 0"));
    request.captureErrorOutput = true;
    const auto result = ProcessRunner::Run(request);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(result.errorOutput.isEmpty());
}

// A password handed through the environment that is also in an argument (which every account
// reads in /proc) is refused before anything starts; short values and other variables pass.
TEST(ProcessRunner, APasswordOfTheEnvironmentInAnArgumentIsNotStarted) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString marker = folder.filePath(QStringLiteral("started"));
    const struct {
        const char* name;
        const char* value;
        const char* argument;
        bool starts;
    } cases[] = {
        {"ISC_PASSWORD", "s3cretWord", "ISC_PASSWORD=s3cretWord", false},
        {"TESSALINE_DATABASE_PASSWORD", "s3cretWord", "-pw s3cretWord", false},
        {"TESSALINE_DATABASE_PASSWORD", "s3cretWord", "elsewhere", true},
        {"ISC_PASSWORD", "abc", "abcdef", true},
        {"ISC_USER", "SYSDBA", "SYSDBA", true},
    };
    for (const auto& c : cases) {
        QFile::remove(marker);
        auto request = Shell(QStringLiteral("touch \"$0\""));
        request.arguments << marker << QString::fromLatin1(c.argument);
        request.environment.insert(QString::fromLatin1(c.name), QString::fromLatin1(c.value));
        const ProcessRunner::Result result = ProcessRunner::Run(request);
        EXPECT_EQ(result.started, c.starts) << c.argument;
        EXPECT_EQ(QFile::exists(marker), c.starts) << c.argument;
        EXPECT_EQ(result.stopped.isEmpty(), c.starts) << c.argument;
        if (!c.starts) {
            EXPECT_TRUE(result.stopped.contains(QString::fromLatin1(c.name)));
            EXPECT_FALSE(result.stopped.contains(QString::fromLatin1(c.value)));
        }
    }
}

TEST(ProcessRunner, AMissingProgramDoesNotStart) {
    ProcessRunner::Request request;
    request.program = QStringLiteral("/nonexistent/tool");
    const auto result = ProcessRunner::Run(request);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.Succeeded());
}

// A file this process holds open and locked without the close-on-exec flag, as the embedded
// Firebird engine holds its database and lock files: a program started, waited for or left
// running, is handed no descriptor of it (its lock would outlive this process in the program).
TEST(ProcessRunner, AProgramStartedIsHandedNoDescriptorOfThisProcess) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray held = QFile::encodeName(folder.filePath("fb_lock_held"));
    const int fd = ::open(held.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 3);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    // The program lists what its descriptors lead to, then says it is done.
    const auto script = [&](const QString& name) {
        const QString out = folder.filePath(name);
        return QStringLiteral("for f in /proc/$$/fd/*; do readlink \"$f\"; done > %1.part; "
                              "mv %1.part %1")
            .arg(out);
    };
    const auto listed = [&](const QString& name) {
        QFile list(folder.filePath(name));
        const QDeadlineTimer deadline(30000);
        while (!list.exists() && !deadline.hasExpired())
            QThread::msleep(50);
        return list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
    };

    auto request = Shell(script(QStringLiteral("waited")));
    ASSERT_TRUE(ProcessRunner::Run(request).Succeeded());
    EXPECT_FALSE(listed(QStringLiteral("waited")).isEmpty());
    EXPECT_FALSE(listed(QStringLiteral("waited")).contains("fb_lock_held"));

    qint64 pid = 0;
    ASSERT_TRUE(ProcessRunner::StartDetached(QStringLiteral("/bin/sh"),
                                             {QStringLiteral("-c"), script("detached")}, &pid));
    EXPECT_GT(pid, 0);
    EXPECT_FALSE(listed(QStringLiteral("detached")).isEmpty());
    EXPECT_FALSE(listed(QStringLiteral("detached")).contains("fb_lock_held"));
    // A program that cannot be run is not started.
    EXPECT_FALSE(ProcessRunner::StartDetached(QStringLiteral("/nonexistent/program")));
    ::close(fd);
}

} // namespace
} // namespace tess
