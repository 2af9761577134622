#include "common/platform/ProcessRunner.h"
#include "common/platform/ProcessLauncher.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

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

TEST(ProcessRunner, WithoutInputTheProgramReadsAnEndAtOnce) {
    auto request = Shell(QStringLiteral("cat; exit 0"));
    request.captureErrorOutput = true;
    const auto result = ProcessRunner::Run(request);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(result.errorOutput.isEmpty());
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
