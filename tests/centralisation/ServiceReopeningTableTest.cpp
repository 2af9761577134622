// Ten controllers that keep sending through the start sequences of the service ("R" once, "R"
// every half second, a start while the site database is out of service), each at its own
// loopback address or all at one, with the peer check on: after each reopening every
// controller's frame is answered within a second and delivered soon after, and no controller is
// declared out of communication. The silence tick is short (100 ms), so that a controller left
// unanswered raises its communication alarm within the test (30 ticks).
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/ProgramPort.h"

#include "common/platform/Registry.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <ostream>
#include <vector>

namespace tess::test {
namespace {

enum class Sequence { SingleRestart, RestartEveryHalfSecond, StartDuringOutage };

struct TableCase {
    const char* name;
    Sequence sequence;
    bool ownAddresses;
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class ServiceReopeningTableTest : public LoadFixture,
                                  public ::testing::WithParamInterface<TableCase> {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        parameters_.silenceTickMs = 100;
        parameters_.restartDelayMs = 1000;
        parameters_.reattachMs = 500;
        parameters_.connectionEventMs = 100;
        parameters_.checkControllerPeers = true;
        Registry::DeleteKey(Registry::Root::Machine, ControllerEventServer::SettingsKey);
        port_ = ProgramPort();
        ASSERT_TRUE(site_.Exec("UPDATE CONNEXION SET MONIT_PORT = ?", {QString::number(port_)}));
        for (int n = 1; n <= Controllers; ++n)
            ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                                   "VALUES (?, ?) MATCHING (NUM_CENT)",
                                   {n, AddressOf(n)}))
                << site_.LastError().toStdString();
    }

    QString AddressOf(int n) const {
        return GetParam().ownAddresses ? QStringLiteral("127.0.0.%1").arg(n)
                                       : QStringLiteral("127.0.0.1");
    }

    void StartLoad() {
        ResendingController::Options options;
        options.events = 1000000;
        // The controllers' own answer time: a frame read and left unanswered waits it out.
        options.noAnswerMs = 30000;
        options.gapMs = 100;
        const quint16 port = port_;
        for (int n = 1; n <= Controllers; ++n) {
            options.localAddress = QHostAddress(AddressOf(n));
            load_.push_back(std::make_unique<ResendingController>(
                n, [port] { return port; }, MixedFrame, options, 2000u + n));
        }
        for (auto& controller : load_)
            controller->Start();
    }

    void NameSite(bool present) {
        WriteIni(site_.Location().chopped(1), present ? site_.FileName() : "missing.fdb");
    }

    bool IsOpen() const { return service_->ControllerServer().IsOpen(); }

    // Waits for the server to open, then for every controller's next frame to be answered and
    // delivered; the slowest of each after the reopening, in milliseconds.
    void ExpectServedAfterReopening(const char* when) {
        std::vector<int> answers(Controllers), acknowledged(Controllers);
        ASSERT_TRUE(WaitFor(
            [&] {
                for (int i = 0; i < Controllers; ++i) {
                    answers[i] = load_[i]->FrameAnswers();
                    acknowledged[i] = load_[i]->Acknowledged();
                }
                return IsOpen();
            },
            30000))
            << LogTexts().join('\n').toStdString();
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> answeredAfter(Controllers, -1), deliveredAfter(Controllers, -1);
        WaitFor(
            [&] {
                for (int i = 0; i < Controllers; ++i) {
                    if (answeredAfter[i] < 0 && load_[i]->FrameAnswers() > answers[i])
                        answeredAfter[i] = clock.elapsed();
                    if (deliveredAfter[i] < 0 && load_[i]->Acknowledged() > acknowledged[i])
                        deliveredAfter[i] = clock.elapsed();
                }
                return std::none_of(deliveredAfter.begin(), deliveredAfter.end(),
                                    [](qint64 ms) { return ms < 0; });
            },
            // Past the alarm's 30 ticks: a controller left unanswered shows.
            5000);
        for (int i = 0; i < Controllers; ++i) {
            EXPECT_GE(answeredAfter[i], 0) << when << ": controller " << i + 1 << " unanswered";
            EXPECT_LE(answeredAfter[i], 1000) << when << ": controller " << i + 1;
            EXPECT_GE(deliveredAfter[i], 0) << when << ": controller " << i + 1 << " undelivered";
        }
        std::cout << "[figures] " << GetParam().name << ", " << when << ": slowest answer "
                  << *std::max_element(answeredAfter.begin(), answeredAfter.end())
                  << " ms, slowest delivery "
                  << *std::max_element(deliveredAfter.begin(), deliveredAfter.end())
                  << " ms after the reopening" << std::endl;
    }

    void AllDeliveredTwice() {
        ASSERT_TRUE(WaitFor(
            [&] {
                return std::all_of(load_.begin(), load_.end(),
                                   [](const auto& c) { return c->Acknowledged() >= 2; });
            },
            30000))
            << LogTexts().join('\n').toStdString();
    }

    QStringList Alarms() const { return LogStartingWith(service_->Log().Text(261)); }

    quint16 port_ = 0;
};

std::string CaseName(const ::testing::TestParamInfo<TableCase>& info) {
    static const char* const names[] = {"RestartOwnAddresses",         "RestartOneAddress",
                                        "RepeatedRestartOwnAddresses", "RepeatedRestartOneAddress",
                                        "OutageStartOwnAddresses",     "OutageStartOneAddress"};
    return names[info.index];
}

TEST_P(ServiceReopeningTableTest, EveryControllerIsAnsweredAfterEachReopeningAndNoneAlarmed) {
    const TableCase& c = GetParam();
    if (c.sequence == Sequence::StartDuringOutage) {
        // The port held from the process start, as the program holds it, through starts that
        // cannot open the site database.
        NameSite(false);
        parameters_.startEventPort = port_;
        MakeService();
        ASSERT_TRUE(WaitForSequences(1, 30000));
        StartLoad();
        QTest::qWait(1500);
        ASSERT_FALSE(IsOpen());
        NameSite(true);
        ExpectServedAfterReopening("the start after the outage");
    } else {
        MakeService();
        ASSERT_TRUE(WaitFor([&] { return IsOpen(); }, 30000))
            << LogTexts().join('\n').toStdString();
        StartLoad();
        AllDeliveredTwice();
        CommandClient command(service_->CommandPort().Port());
        if (c.sequence == Sequence::SingleRestart) {
            for (int round = 1; round <= 3; ++round) {
                ASSERT_EQ(command.Ask("R", 1), "R");
                ASSERT_TRUE(WaitFor([&] { return !IsOpen(); }, 30000));
                ExpectServedAfterReopening(round == 1 ? "R 1" : round == 2 ? "R 2" : "R 3");
            }
        } else {
            // The workstation opening sites one after the other.
            QElapsedTimer asking;
            asking.start();
            int reopenings = 0;
            bool wasOpen = true;
            while (asking.elapsed() < 5000) {
                ASSERT_EQ(command.Ask("R", 1), "R");
                WaitFor(
                    [&] {
                        if (IsOpen() && !wasOpen)
                            ++reopenings;
                        wasOpen = IsOpen();
                        return false;
                    },
                    500);
            }
            EXPECT_GE(reopenings, 1);
            ASSERT_TRUE(WaitFor(
                [&] { return !service_->IsStartTimerArmed() && !service_->IsRestartDeferred(); },
                30000));
            ExpectServedAfterReopening("the last of the R every 0.5 s");
        }
    }
    // Every controller kept delivering: none was declared out of communication.
    EXPECT_TRUE(Alarms().isEmpty()) << Alarms().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    StartSequences, ServiceReopeningTableTest,
    ::testing::Values(
        TableCase{"R, own addresses", Sequence::SingleRestart, true},
        TableCase{"R, one address", Sequence::SingleRestart, false},
        TableCase{"R every 0.5 s, own addresses", Sequence::RestartEveryHalfSecond, true},
        TableCase{"R every 0.5 s, one address", Sequence::RestartEveryHalfSecond, false},
        TableCase{"start during an outage, own addresses", Sequence::StartDuringOutage, true},
        TableCase{"start during an outage, one address", Sequence::StartDuringOutage, false}),
    CaseName);

} // namespace
} // namespace tess::test
