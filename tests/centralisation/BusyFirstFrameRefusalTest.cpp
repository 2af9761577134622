// A first frame that comes while the server answers "BUSY" (another controller's frame in
// progress) still binds its controller only when it passes every check a first frame passes on
// an idle server: a claim refused there is closed unanswered, binds nothing and leaves the
// controller already bound as it was.
#include "tests/centralisation/EventServerFixture.h"

#include <ostream>

namespace tess::test {
namespace {

struct BusyRefusalCase {
    const char* name;
    // The claimed controller number, its site code and the address the claim comes from.
    int controller;
    qint32 siteCode;
    const char* from;
    bool checkPeers;
    QString logLine;
};

void PrintTo(const BusyRefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class BusyFirstFrameRefusalTest : public EventServerFixture,
                                  public ::testing::WithParamInterface<BusyRefusalCase> {};

TEST_P(BusyFirstFrameRefusalTest, AClaimRefusedWhileBusyIsClosedAndBindsNothing) {
    const BusyRefusalCase& c = GetParam();
    monitored.SetAddress(2, "127.0.0.2");
    monitored.SetAddress(3, "127.0.0.3");
    server->SetCheckControllerPeers(c.checkPeers);

    // Controller 2 bound, its next frame held in progress: the server answers "BUSY".
    auto bound = Bound(2, "127.0.0.2");
    holdFrames = true;
    bound->ClearAnswers();
    bound->SendRaw(Short(2, 7777, 2));
    ASSERT_TRUE(WaitFor([&] { return held.size() == 1; }));
    ASSERT_TRUE(server->IsBusy());
    const auto statusBefore = status;
    const qsizetype handedBefore = handed.size();
    log.clear();

    auto claim = Connect(QString::fromLatin1(c.from));
    claim->SetBusyRetry(10, 0);
    claim->SendRaw(Short(c.controller, c.siteCode));
    EXPECT_TRUE(claim->WaitForDisconnected());
    EXPECT_TRUE(claim->Answers().isEmpty()) << "the refused claim was answered";
    EXPECT_TRUE(log.contains(c.logLine)) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(status, statusBefore);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(server->PendingConnectionEvent(n), 0) << n;
    EXPECT_EQ(handed.size(), handedBefore);

    // The bound controller: still the only one bound, its frame acknowledged once done, its
    // polls answered.
    int boundSlots = 0;
    for (int slot = 0; slot < ControllerConnectionTable::Size; ++slot)
        if (server->Connections().Slot(slot).IsBound()) {
            ++boundSlots;
            EXPECT_EQ(server->Connections().Slot(slot).controller, 2);
        }
    EXPECT_EQ(boundSlots, 1);
    ReleaseHeld();
    ASSERT_TRUE(bound->WaitForAcknowledgement());
    bound->ClearAnswers();
    bound->SendPoll();
    ASSERT_TRUE(bound->WaitForAnswers(1));
    EXPECT_EQ(bound->ReceivedBytes(), QByteArray("ACK POLL"));
    EXPECT_EQ(status[2], 'C');
    EXPECT_TRUE(bound->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BusyFirstFrameRefusalTest,
    ::testing::Values(BusyRefusalCase{"WrongSiteCode", 3, 7778, "127.0.0.3", false,
                                      "Erreur code site : 7778, centrale n° 3"},
                      BusyRefusalCase{"NumberBoundElsewhere", 2, 7777, "127.0.0.3", false,
                                      "Erreur centrale n° 2 est déjà connectée."},
                      // Controller 2's own address claiming controller 3, which is not bound:
                      // refused by the peer check alone.
                      BusyRefusalCase{"OtherControllersAddress", 3, 7777, "127.0.0.2", true,
                                      "Erreur centrale n° 3 : 127.0.0.2"},
                      BusyRefusalCase{"NotListed", 6, 7777, "127.0.0.3", false,
                                      "Erreur centrale n° 6 centralisation désactivée."},
                      BusyRefusalCase{"TakenOutByLetterN", 4, 7777, "127.0.0.3", false,
                                      "Erreur centrale n° 4 centralisation désactivée."}),
    [](const ::testing::TestParamInfo<BusyRefusalCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace tess::test
