// The Firebird client installs its own SIGINT and SIGTERM handlers at a process's first
// attachment; on a signal they shut the client down, whatever else they call. Each test runs in a
// process of its own (CTest starts one per test), so each sees that first attachment.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/TerminationSignals.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

using tess::TerminationSignals;
using tess::test::TempFirebirdDatabase;

namespace {

void ExpectHeard(TerminationSignals& termination, int number) {
    QSignalSpy spy(&termination, &TerminationSignals::Requested);
    ::raise(number);
    ASSERT_TRUE(spy.wait(5000)) << "signal " << number << " was not heard";
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), number);
}

} // namespace

// Made before the first attachment, the handler loses its place: Firebird's handler takes the
// signals and, though it still calls ours, shuts the client down and closes every connection
// (the fault this facility must avoid). Install() after the attachment puts ours back alone.
TEST(TerminationSignalsFirebird, TheFirstAttachmentTakesTheSignalsAndInstallTakesThemBack) {
    TerminationSignals termination;
    ASSERT_TRUE(TerminationSignals::IsInstalled());
    TempFirebirdDatabase db;
    ASSERT_TRUE(db.Open().isOpen());
    EXPECT_FALSE(TerminationSignals::IsInstalled());

    ASSERT_TRUE(termination.Install());
    EXPECT_TRUE(TerminationSignals::IsInstalled());
    ExpectHeard(termination, SIGTERM);
    ExpectHeard(termination, SIGINT);
    EXPECT_TRUE(db.Execute({"CREATE TABLE T (A INTEGER)"})) << db.Error().toStdString();
}

TEST(TerminationSignalsFirebird, MadeAfterTheFirstAttachmentItIsHeard) {
    TempFirebirdDatabase db;
    ASSERT_TRUE(db.Open().isOpen());
    TerminationSignals termination;
    EXPECT_TRUE(TerminationSignals::IsInstalled());
    ExpectHeard(termination, SIGTERM);
    ExpectHeard(termination, SIGINT);
    EXPECT_TRUE(db.Execute({"CREATE TABLE T (A INTEGER)"})) << db.Error().toStdString();
}

// What every program does at its start: the client's handlers settled first, then ours, which
// no later attachment displaces.
TEST(TerminationSignalsFirebird, SettledClientSignalsLeaveOursInPlaceAtEveryAttachment) {
    tess::FirebirdEnvironment::SettleClientSignals();
    TerminationSignals termination;
    TempFirebirdDatabase db;
    ASSERT_TRUE(db.IsCreated()) << db.Error().toStdString();
    ASSERT_TRUE(db.Open().isOpen());
    ASSERT_TRUE(db.Open(QStringLiteral("second")).isOpen());
    EXPECT_TRUE(TerminationSignals::IsInstalled());
    ExpectHeard(termination, SIGTERM);
    ExpectHeard(termination, SIGINT);
    EXPECT_TRUE(db.Execute({"CREATE TABLE T (A INTEGER)"})) << db.Error().toStdString();
}

// A program whose lock folder was refused at its start defers the client's set-up (it would fix
// the engine's lock folder): it runs before the first attachment, and ours are put back after it.
TEST(TerminationSignalsFirebird, ADeferredSetUpRunsBeforeTheFirstAttachmentAndPutsOursBack) {
    TerminationSignals termination;
    int putBack = 0;
    tess::FirebirdEnvironment::DeferClientSignals([&] {
        ++putBack;
        termination.Install();
    });
    EXPECT_TRUE(TerminationSignals::IsInstalled());
    tess::FirebirdEnvironment::ClientCallComing();
    EXPECT_EQ(putBack, 1);
    EXPECT_TRUE(TerminationSignals::IsInstalled());
    TempFirebirdDatabase db;
    ASSERT_TRUE(db.IsCreated()) << db.Error().toStdString();
    ASSERT_TRUE(db.Open().isOpen());
    tess::FirebirdEnvironment::ClientCallComing();
    EXPECT_EQ(putBack, 1) << "once";
    EXPECT_TRUE(TerminationSignals::IsInstalled());
    ExpectHeard(termination, SIGTERM);
    ExpectHeard(termination, SIGINT);
    EXPECT_TRUE(db.Execute({"CREATE TABLE T (A INTEGER)"})) << db.Error().toStdString();
}
