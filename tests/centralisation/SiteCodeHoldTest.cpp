// A wrong site code at a controller's own address, from the controller itself (its code stale)
// or from a guesser: never an acknowledgement, nothing kept, the guessing held to a few tries a
// minute, and the controller bound within a minute once its code is right or the guesser gone,
// and within a few minutes while a stranger that does not flood goes on. A hold is told every
// minute it lasts and shown in the status block. The server's clock and the refusals' are moved
// by hand, a few seconds a connection.
#include "tests/centralisation/EventServerFixture.h"

#include <QRegularExpression>

#include <random>

namespace tess::test {
namespace {

class SiteCodeHoldTest : public EventServerFixture {
protected:
    void SetUp() override {
        EventServerFixture::SetUp();
        monitored.SetAddress(2, "127.0.0.2");
        server->SetCheckControllerPeers(true);
        server->SetClock([this] { return now; });
        server->Refusals().SetClock([this] { return now; });
    }

    // One connection from the address sending the frame: whether it was acknowledged (the
    // connection is then kept in `bound_`) and the bytes it got.
    struct Try {
        bool acknowledged = false;
        QByteArray answer;
    };
    Try Claim(const QString& from, const QByteArray& frame) {
        Try result;
        auto controller = std::make_unique<EventControllerSimulator>();
        controller->SetBusyRetry(10, 1000);
        controller->SetLocalAddress(QHostAddress(from));
        EXPECT_TRUE(controller->ConnectTo(server->Port()));
        controller->SendEvent(frame);
        WaitFor([&] {
            return controller->Count(EventControllerSimulator::Answer::Kind::AckEven) > 0 ||
                   !controller->IsConnected();
        });
        result.acknowledged =
            controller->Count(EventControllerSimulator::Answer::Kind::AckEven) > 0;
        result.answer = controller->ReceivedBytes();
        if (result.acknowledged)
            bound_ = std::move(controller);
        else
            WaitFor([this] { return server->ActiveConnectionCount() == 0; });
        server->Refusals().WriteDue();
        return result;
    }

    // The wrong codes judged, as the log counts them: the first in its own line, the others in
    // the minute's lines.
    int JudgedWrongCodes() const {
        static const QRegularExpression counted(QStringLiteral("code site erroné (\\d+)"));
        int judged = static_cast<int>(log.filter(QStringLiteral("Erreur code site : ")).size());
        for (const QString& line : log) {
            const auto match = counted.match(line);
            if (match.hasMatch())
                judged += match.captured(1).toInt();
        }
        return judged;
    }

    qint64 now = 0;
    std::unique_ptr<EventControllerSimulator> bound_;
};

// A controller whose site code is stale reconnects every 5 s, twelve times: refused each time,
// no acknowledgement (its events stay in its memory), text 215 once; once its code is right it
// is bound within a minute and its events are handed over for storing.
TEST_F(SiteCodeHoldTest, AStaleCodeIsRefusedOverTwelveReconnectionsAndStoredOnceRight) {
    constexpr int Reconnections = 12;
    constexpr qint64 ReconnectMs = 5000;
    for (int i = 0; i < Reconnections; ++i) {
        const Try attempt = Claim("127.0.0.2", Short(2, 1234, 1));
        EXPECT_FALSE(attempt.acknowledged) << i;
        EXPECT_EQ(attempt.answer, QByteArray()) << i;
        now += ReconnectMs;
    }
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(status[2], ControllerEventServer::HeldState);
    EXPECT_EQ(LogCount("Erreur code site : 1234, centrale n° 2"), 1);
    EXPECT_EQ(
        log.filter("Codes site erronés répétés pour la centrale n° 2 depuis 127.0.0.2").size(), 1);

    // Its code put right: it reconnects as before until it is bound, within a minute.
    const qint64 right = now;
    while (!Claim("127.0.0.2", Short(2, 7777, 1)).acknowledged &&
           now - right <= AddressThrottle::DefaultWindowMs)
        now += ReconnectMs;
    EXPECT_LE(now - right, AddressThrottle::DefaultWindowMs);
    RecordProperty("bound_after_ms", static_cast<int>(now - right));
    ASSERT_TRUE(bound_ != nullptr);
    server->Timer_Def_CentTimer();
    for (quint16 counter = 2; counter <= 3; ++counter) {
        bound_->SendEvent(Short(2, 7777, counter));
        ASSERT_TRUE(bound_->WaitForAcknowledgement()) << counter;
    }
    QList<int> counters;
    for (const HandedFrame& frame : handed)
        if (frame.connection != 0)
            counters << static_cast<quint8>(frame.frame[20]);
    EXPECT_EQ(counters, (QList<int>{1, 2, 3}));
    EXPECT_EQ(status[2], 'C');
}

// A guesser at controller 2's address while the controller is away tries 1000 codes, 600 ms
// apart (ten minutes), the right one among them: it is judged five times, then three times a
// minute, never acknowledged; the right code, turned away with the rest, forges nothing. Once it
// stops, the controller is bound within a minute.
TEST_F(SiteCodeHoldTest, AGuesserOverAThousandCodesIsHeldToAFewAMinuteAndForgesNothing) {
    constexpr int Codes = 1000;
    constexpr qint64 GapMs = 600;
    int acknowledged = 0;
    int answered = 0;
    for (int i = 0; i < Codes; ++i) {
        const qint32 code = i == Codes / 2 ? 7777 : 1000 + i;
        const Try attempt = Claim("127.0.0.2", Short(2, code, static_cast<quint16>(i + 1)));
        acknowledged += attempt.acknowledged ? 1 : 0;
        answered += attempt.answer.isEmpty() ? 0 : 1;
        now += GapMs;
    }
    const double minutes = double(Codes * GapMs) / AddressThrottle::DefaultWindowMs;
    const int judged = JudgedWrongCodes();
    RecordProperty("judged_codes", judged);
    RecordProperty("judged_per_minute", QString::number(judged / minutes, 'f', 2).toStdString());
    EXPECT_EQ(acknowledged, 0);
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(handed.isEmpty()) << "a forged event was handed over";
    EXPECT_EQ(status[2], ControllerEventServer::HeldState);
    EXPECT_LE(judged, AddressThrottle::DefaultLimit +
                          AddressThrottle::DefaultHeldJudgements * (int(minutes) + 1));
    EXPECT_GE(judged, AddressThrottle::DefaultLimit);

    // The guesser gone, the controller (reconnecting every 5 s) is bound within a minute.
    const qint64 stopped = now;
    while (!Claim("127.0.0.2", Short(2, 7777, 1)).acknowledged &&
           now - stopped <= AddressThrottle::DefaultWindowMs)
        now += 5000;
    EXPECT_LE(now - stopped, AddressThrottle::DefaultWindowMs);
    EXPECT_EQ(status[2], 'C');
    EXPECT_EQ(handed.size(), 1);
}

// A hold at the controller's own address is told every minute it lasts, with the claims it
// turned away, and shown "R" in the status block in place of "D" or "A"; its end is told and
// the controller reads what it was again.
TEST_F(SiteCodeHoldTest, AHeldControllerIsToldEveryMinuteAndShownHeldUntilTheHoldEnds) {
    for (int i = 0; i < AddressThrottle::DefaultLimit; ++i) {
        EXPECT_FALSE(Claim("127.0.0.2", Short(2, 1000 + i, 1)).acknowledged);
        now += 100;
    }
    ASSERT_TRUE(server->Throttle().IsBlocked("127.0.0.2", 2));
    EXPECT_EQ(status[2], ControllerEventServer::HeldState);
    EXPECT_EQ(status[3], 'D') << "another controller is not held";
    // Each minute: the stranger's wrong codes, one of them judged, the rest turned away.
    const QString minuteLine =
        QStringLiteral("Centrale n° 2 toujours retenue depuis 127.0.0.2 : %1 identifications "
                       "écartées sans examen, 1 examinées dans la dernière minute");
    for (int minute = 1; minute <= 3; ++minute) {
        const qint64 start = now;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(Claim("127.0.0.2", Short(2, 2000 + i, 1)).acknowledged);
            now += 1000;
        }
        now = start + AddressThrottle::DefaultWindowMs;
        server->Timer_Tempo_ConnexionTimer();
        EXPECT_EQ(LogCount(minuteLine.arg(3)), minute) << log.join('\n').toStdString();
        EXPECT_EQ(status[2], ControllerEventServer::HeldState);
    }
    // Its communication alarm comes meanwhile; the status still says why it is away.
    for (int tick = 0; tick < MonitoredControllerTable::AlarmTicks; ++tick)
        server->Timer_Tempo_ConnexionTimer();
    EXPECT_EQ(LogCount("Alarme communication centrale n°2"), 1);
    EXPECT_EQ(status[2], ControllerEventServer::HeldState);
    EXPECT_EQ(status[3], 'A');

    // The hold ends 15 minutes after the last wrong code: told once, the alarm shown again.
    now += AddressThrottle::DefaultBlockMs;
    server->Timer_Tempo_ConnexionTimer();
    server->Timer_Tempo_ConnexionTimer();
    EXPECT_EQ(log.filter("Fin de la retenue de la centrale n° 2 depuis 127.0.0.2 : ").size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(status[2], 'A');
    // Bound, it reads "C".
    EXPECT_TRUE(Claim("127.0.0.2", Short(2, 7777, 1)).acknowledged);
    EXPECT_EQ(status[2], 'C');
}

// While held, a stranger at the controller's own address claims three times a minute with a
// wrong code, each time it comes; the controller, reconnecting every 5 s with its right code,
// gets its turn: the judged places are spread over the minute, each opening at a moment the
// stranger cannot know. Bound within three minutes, whatever the stranger's pace and phase.
struct StrangerPace {
    const char* name;
    // The stranger's claims within each minute of the hold (ms from the minute's start).
    QList<qint64> claims;
};

class SpreadPlacesTest : public SiteCodeHoldTest,
                         public ::testing::WithParamInterface<StrangerPace> {};

TEST_P(SpreadPlacesTest, AControllerEveryFiveSecondsIsBoundAgainstAStrangerThatDoesNotFlood) {
    std::mt19937 random(20261216);
    server->Throttle().SetDraw([&random](qint64 bound) {
        return std::uniform_int_distribution<qint64>(0, bound - 1)(random);
    });
    // The stranger's first wrong codes hold the claim.
    for (int i = 0; i < AddressThrottle::DefaultLimit; ++i)
        Claim("127.0.0.2", Short(2, 1000 + i, 1));
    ASSERT_EQ(status[2], ControllerEventServer::HeldState);
    const qint64 held = now;

    constexpr qint64 BoundMs = 3 * AddressThrottle::DefaultWindowMs;
    constexpr qint64 ReconnectMs = 5000;
    qint64 nextController = held + 1000;
    int strangerClaims = 0;
    int controllerClaims = 0;
    bool bound = false;
    // Claims in the order of their moments, the stranger's first on a tie.
    for (qint64 minute = held; !bound && minute < held + BoundMs;
         minute += AddressThrottle::DefaultWindowMs) {
        QList<qint64> stranger;
        for (qint64 at : GetParam().claims)
            stranger << minute + at;
        while (!bound && nextController < minute + AddressThrottle::DefaultWindowMs) {
            while (!stranger.isEmpty() && stranger.first() <= nextController) {
                now = stranger.takeFirst();
                EXPECT_FALSE(Claim("127.0.0.2", Short(2, 3000 + strangerClaims++, 1)).acknowledged);
            }
            now = nextController;
            ++controllerClaims;
            bound = Claim("127.0.0.2", Short(2, 7777, 1)).acknowledged;
            nextController += ReconnectMs;
        }
    }
    RecordProperty("bound_after_ms", static_cast<int>(now - held));
    RecordProperty("controller_claims", controllerClaims);
    RecordProperty("stranger_claims", strangerClaims);
    EXPECT_TRUE(bound) << controllerClaims << " claims in " << BoundMs << " ms";
    EXPECT_EQ(status[2], 'C');
    EXPECT_EQ(handed.size(), 1) << "only the controller's frame";
}

INSTANTIATE_TEST_SUITE_P(
    Strangers, SpreadPlacesTest,
    ::testing::Values(StrangerPace{"ThreeAtTheStartOfEachMinute", {0, 1, 2}},
                      StrangerPace{"OneEachTwentySeconds", {0, 20000, 40000}},
                      StrangerPace{"OneEachTwentySecondsLate", {2000, 22000, 42000}},
                      StrangerPace{"ThreeInTheMiddle", {29000, 30000, 31000}}),
    [](const ::testing::TestParamInfo<StrangerPace>& info) { return info.param.name; });

} // namespace
} // namespace tess::test
