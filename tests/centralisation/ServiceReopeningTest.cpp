// Controllers that keep coming while a start sequence keeps the controllers' port closed ("R", a
// start whose site database cannot be opened, the hold from the process start) are answered once
// the port opens again: each hears something (an answer, or its connection closed so that it
// connects again) soon after the reopening, delivers again, and none is left to wait out its own
// answer time.
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/ProgramPort.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <ostream>
#include <vector>

namespace tess::test {
namespace {

// A controller's own answer time: a frame without an answer is sent again after it.
constexpr int AnswerMs = 10000;

struct ReopeningCase {
    const char* name;
    // The port held from the process start, the site database missing at the first start.
    bool heldFromTheStart;
    // The restart asked ("R") finds the site database missing.
    bool failedRestart;
};

void PrintTo(const ReopeningCase& c, std::ostream* out) {
    *out << c.name;
}

class ServiceReopeningTest : public LoadFixture,
                             public ::testing::WithParamInterface<ReopeningCase> {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The service's own paces.
        parameters_.silenceTickMs = 1000;
        parameters_.restartDelayMs = 1000;
        parameters_.reattachMs = 2000;
        parameters_.connectionEventMs = 100;
        port_ = ProgramPort();
        ASSERT_TRUE(site_.Exec("UPDATE CONNEXION SET MONIT_PORT = ?", {QString::number(port_)}));
    }

    void StartLoad() {
        ResendingController::Options options;
        options.events = 1000000;
        options.noAnswerMs = AnswerMs;
        // A site's pace, below what the service stores in a second: the controllers take their
        // turns (saturated, those answered first keep winning the frame that comes free).
        options.gapMs = 500;
        const quint16 port = port_;
        for (int n = 1; n <= Controllers; ++n)
            load_.push_back(std::make_unique<ResendingController>(
                n, [port] { return port; }, MixedFrame, options, 1000u + n));
        for (auto& controller : load_)
            controller->Start();
    }

    void NameSite(bool present) {
        WriteIni(site_.Location().chopped(1), present ? site_.FileName() : "missing.fdb");
    }

    int NoAnswer() const {
        int total = 0;
        for (const auto& controller : load_)
            total += controller->noAnswer;
        return total;
    }

    bool IsOpen() const { return service_->ControllerServer().IsOpen(); }

    quint16 port_ = 0;
};

TEST_P(ServiceReopeningTest, ControllersQueuedMeanwhileAreAnsweredOnceThePortOpens) {
    const ReopeningCase& c = GetParam();
    QElapsedTimer clock;
    clock.start();
    if (c.heldFromTheStart) {
        NameSite(false);
        parameters_.startEventPort = port_;
        MakeService();
        ASSERT_TRUE(WaitForSequences(1, 30000));
        // Held through the failed start: the controllers connect and are kept waiting.
        StartLoad();
        QTest::qWait(3000);
        ASSERT_FALSE(IsOpen());
        NameSite(true);
    } else {
        MakeService();
        ASSERT_TRUE(WaitFor([&] { return IsOpen(); }, 30000))
            << LogTexts().join('\n').toStdString();
        StartLoad();
        ASSERT_TRUE(WaitFor(
            [&] {
                return std::all_of(load_.begin(), load_.end(),
                                   [](const auto& c) { return c->Acknowledged() >= 2; });
            },
            60000));
        if (c.failedRestart)
            NameSite(false);
        test::CommandClient command(service_->CommandPort().Port());
        ASSERT_EQ(command.Ask("R", 1), "R");
        ASSERT_TRUE(WaitFor([&] { return !IsOpen(); }, 30000));
        if (c.failedRestart) {
            const int sequences = sequences_;
            ASSERT_TRUE(WaitForSequences(sequences + 1, 30000));
            // Two attempts fail while the controllers keep coming.
            QTest::qWait(3000);
            ASSERT_FALSE(IsOpen());
            NameSite(true);
        }
    }
    const int noAnswerBefore = NoAnswer();
    std::vector<int> heard(Controllers), acknowledged(Controllers);
    // Taken at the reopening, within one turn of the event loop.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < Controllers; ++i) {
                heard[i] = load_[i]->Heard();
                acknowledged[i] = load_[i]->Acknowledged();
            }
            return IsOpen();
        },
        60000))
        << LogTexts().join('\n').toStdString();
    const qint64 reopened = clock.elapsed();
    std::vector<qint64> heardAfter(Controllers, -1), deliveredAfter(Controllers, -1);
    const bool all = WaitFor(
        [&] {
            const qint64 now = clock.elapsed() - reopened;
            for (int i = 0; i < Controllers; ++i) {
                if (heardAfter[i] < 0 && load_[i]->Heard() > heard[i])
                    heardAfter[i] = now;
                if (deliveredAfter[i] < 0 && load_[i]->Acknowledged() > acknowledged[i])
                    deliveredAfter[i] = now;
            }
            return std::none_of(deliveredAfter.begin(), deliveredAfter.end(),
                                [](qint64 ms) { return ms < 0; });
        },
        // Past the controllers' answer time: a controller left to it shows in `noAnswer`.
        AnswerMs + 20000);
    const qint64 heardLast = *std::max_element(heardAfter.begin(), heardAfter.end());
    const qint64 deliveredLast = *std::max_element(deliveredAfter.begin(), deliveredAfter.end());
    RecordProperty("last_heard_after_reopening_ms", static_cast<int>(heardLast));
    RecordProperty("last_delivered_after_reopening_ms", static_cast<int>(deliveredLast));
    std::cout << "[figures] " << c.name << ": after the reopening every controller heard within "
              << heardLast << " ms and delivered within " << deliveredLast << " ms" << std::endl;
    EXPECT_TRUE(all) << "a controller never delivered again";

    // Nobody waited out its answer time, through the closed span or after it.
    EXPECT_EQ(NoAnswer(), 0) << noAnswerBefore << " before the reopening";
    for (int i = 0; i < Controllers; ++i)
        EXPECT_GE(heardAfter[i], 0) << "controller " << i + 1 << " heard nothing";
}

INSTANTIATE_TEST_SUITE_P(
    StartSequences, ServiceReopeningTest,
    ::testing::Values(ReopeningCase{"R", false, false},
                      ReopeningCase{"R whose start fails, then the site back", false, true},
                      ReopeningCase{"held from the process start through a failed start", true,
                                    false}),
    [](const ::testing::TestParamInfo<ReopeningCase>& info) {
        switch (info.index) {
        case 0:
            return std::string("Restart");
        case 1:
            return std::string("FailedRestart");
        default:
            return std::string("HeldFromTheStart");
        }
    });

} // namespace
} // namespace tess::test
