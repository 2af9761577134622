#include "common/platform/ProcessRunner.h"
#include "common/platform/ProcessLauncher.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tess
