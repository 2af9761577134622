/*
 * Raises real signals in the test's own process and checks how TerminationSignals turns them into
 * its Qt signal Requested, which carries the signal number. The tests wait in QSignalSpy, whose
 * event loop lets the request come through. Signal actions belong to the whole process, so with no
 * handler in place a raise would end the test program instead of failing one test.
 */
#include "common/platform/TerminationSignals.h"

#include <QSignalSpy>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using tess::TerminationSignals;

namespace {

bool HasDefaultAction(int number) {
    // A null new action makes the call a plain query. With SA_SIGINFO set the handler lies in
    // sa_sigaction, so sa_handler is not to be compared.
    struct sigaction action {};
    return ::sigaction(number, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
           action.sa_handler == SIG_DFL;
}

} // namespace

class TerminationSignalsEach : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignalsEach, ArrivesAsRequestedOnTheMainThreadAndTheProcessGoesOn) {
    TerminationSignals termination;
    ASSERT_TRUE(TerminationSignals::IsInstalled());
    QThread* receivingThread = nullptr;
    // Connected without a context object, the lambda runs in the thread that emits, which is what
    // the test compares.
    QObject::connect(&termination, &TerminationSignals::Requested,
                     [&] { receivingThread = QThread::currentThread(); });
    QSignalSpy spy(&termination, &TerminationSignals::Requested);

    // Sent to a worker thread: the handler runs there, the request still reaches the main one.
    std::thread([] { ::raise(GetParam()); }).join();

    // The count comes first because wait() sees only emissions made after it starts.
    ASSERT_TRUE(spy.count() == 1 || spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), GetParam());
    EXPECT_EQ(receivingThread, QThread::currentThread());
}

INSTANTIATE_TEST_SUITE_P(SigtermSigintSighup, TerminationSignalsEach,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(TerminationSignals, EachSignalOfABurstIsOneRequestInOrder) {
    TerminationSignals termination;
    QSignalSpy spy(&termination, &TerminationSignals::Requested);
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    // One wait() may return after the first of the three requests, hence the loop; a wait that
    // times out ends it.
    while (spy.count() < 3 && spy.wait(5000)) {
    }
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGHUP);
    EXPECT_EQ(spy.at(1).at(0).toInt(), SIGTERM);
    EXPECT_EQ(spy.at(2).at(0).toInt(), SIGTERM);
}

TEST(TerminationSignals, InstallPutsTheHandlerBackAfterAnotherLibraryReplacedIt) {
    TerminationSignals termination;
    struct sigaction other {};
    other.sa_handler = SIG_IGN;
    sigemptyset(&other.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &other, nullptr), 0);
    EXPECT_FALSE(TerminationSignals::IsInstalled());

    ASSERT_TRUE(termination.Install());
    EXPECT_TRUE(TerminationSignals::IsInstalled());
    QSignalSpy spy(&termination, &TerminationSignals::Requested);
    ::raise(SIGTERM);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
}

TEST(TerminationSignals, ItsEndGivesTheSignalsBackTheirDefaultAndANewObjectHearsOnlyItsOwn) {
    {
        TerminationSignals first;
        ::raise(SIGHUP); // never read by `first`
    }
    for (const int number : TerminationSignals::Handled)
        EXPECT_TRUE(HasDefaultAction(number)) << number;

    TerminationSignals second;
    // The SIGHUP left unread by `first` would show up here as a second request, or as the wrong
    // number.
    QSignalSpy spy(&second, &TerminationSignals::Requested);
    ::raise(SIGINT);
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGINT);
}
