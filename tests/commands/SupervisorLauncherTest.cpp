// The supervisor launcher with a stub program: its only argument, one run at a time, the end of
// a run clearing the reference, the end asked by the closing of a site, and a missing program.
#include "workstation/commands/SupervisorLauncher.h"
#include "tests/simulators/SupervisorStub.h"
#include "tests/support/WaitFor.h"
#include "workstation/commands/ThreadSuperviseur.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace tess::test {
namespace {

// Counts the visible top-level windows of this process, message boxes included, so a result of 0
// shows that the launcher reported nothing on screen.
int VisibleWindows() {
    int visible = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
        visible += window->isVisible() ? 1 : 0;
    return visible;
}

class SupervisorLauncherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stub_.Install()); }
    // Google Test calls TearDown even when SetUp failed, so a stub still running is told to leave
    // after each test.
    void TearDown() override { stub_.Exit(); }

    SupervisorStub stub_;
};

TEST_F(SupervisorLauncherTest, TheSiteFileIsTheOnlyArgumentAndASecondClickStartsNothing) {
    SupervisorLauncher launcher(stub_.Program());
    launcher.Launch("S4711.FDB");
    ASSERT_TRUE(WaitFor([&] { return stub_.Starts().size() == 1; }));
    // The stub records the number of its arguments, a bar, then the argument itself, so an extra
    // argument would change the leading 1.
    EXPECT_EQ(stub_.Starts(), QStringList{"1|S4711.FDB"});
    ASSERT_NE(launcher.Running(), nullptr);

    launcher.Launch("S4711.FDB");
    // That nothing starts cannot be polled for, so the test waits a fixed time before it counts
    // again.
    QTest::qWait(300);
    EXPECT_EQ(stub_.Starts().size(), 1);
    EXPECT_EQ(launcher.Starts(), 1);
    EXPECT_EQ(launcher.WindowLookups(), 1);
    EXPECT_NE(launcher.Running(), nullptr);
    EXPECT_EQ(VisibleWindows(), 0);
}

TEST_F(SupervisorLauncherTest, ItsExitClearsTheReferenceAndTheNextClickStartsItAgain) {
    SupervisorLauncher launcher(stub_.Program());
    launcher.Launch("S1.FDB");
    ASSERT_TRUE(WaitFor([&] { return stub_.Starts().size() == 1; }));

    stub_.Exit();
    ASSERT_TRUE(WaitFor([&] { return launcher.Running() == nullptr; }));
    // The program left by itself, so no request to end was recorded.
    EXPECT_EQ(stub_.Ends(), 0);

    stub_.Reset();
    launcher.Launch("S2.FDB");
    // The count is 2 because the first start stays in the record across Reset().
    ASSERT_TRUE(WaitFor([&] { return stub_.Starts().size() == 2; }));
    EXPECT_EQ(stub_.Starts().last(), "1|S2.FDB");
    EXPECT_NE(launcher.Running(), nullptr);
}

// Closing the site ends the supervisor this workstation started, and no other.
TEST_F(SupervisorLauncherTest, EndingStopsOnlyTheProcessItStarted) {
    // Runs the same program as the launcher will, so ending by program name would stop this one
    // too.
    QProcess other;
    other.start(stub_.Program(), {"autre.FDB"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return stub_.Starts().size() == 1; }));

    SupervisorLauncher launcher(stub_.Program());
    launcher.Launch("S1.FDB");
    ASSERT_TRUE(WaitFor([&] { return stub_.Starts().size() == 2; }));
    const qint64 pid = launcher.Running()->ProcessId();
    ASSERT_GT(pid, 0);

    // The results are checked without a wait, so the end has to be complete when this call
    // returns.
    launcher.EndSupervisor();
    EXPECT_EQ(launcher.Running(), nullptr);
    EXPECT_EQ(stub_.Ends(), 1);
    EXPECT_EQ(other.state(), QProcess::Running);
    // Nothing runs: a second end does nothing.
    launcher.EndSupervisor();
    EXPECT_EQ(stub_.Ends(), 1);

    other.terminate();
    other.waitForFinished();
}

TEST_F(SupervisorLauncherTest, AMissingProgramShowsNothingAndALaterClickTriesAgain) {
    // Not installed yet, so its path names no program. The launcher keeps that path, and
    // installing the stub later is enough for the second click.
    SupervisorStub missing;
    SupervisorLauncher launcher(missing.Program());
    launcher.Launch("S1.FDB");
    ASSERT_TRUE(WaitFor([&] { return launcher.Running() == nullptr; }));
    // Starts() counts attempts, failed ones included.
    EXPECT_EQ(launcher.Starts(), 1);
    EXPECT_EQ(VisibleWindows(), 0);

    ASSERT_TRUE(missing.Install());
    launcher.Launch("S1.FDB");
    ASSERT_TRUE(WaitFor([&] { return missing.Starts().size() == 1; }));
    EXPECT_EQ(launcher.Starts(), 2);
    EXPECT_NE(launcher.Running(), nullptr);
    // The fixture's TearDown only stops stub_, so this second stub has to be ended here.
    launcher.EndSupervisor();
    EXPECT_EQ(missing.Ends(), 1);
}

} // namespace
} // namespace tess::test
