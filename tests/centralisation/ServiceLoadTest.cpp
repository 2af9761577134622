// The service under load: ten fake controllers send bursts of events, each with a counter of
// its own, as the controllers do: they send a frame again after "BUSY", after an answer that
// does not come and after a lost connection, and some drop their connection between an
// acknowledgement and their next frame. Meanwhile the test reloads ("R"), stops ("A") and
// starts ("M") the controller server and lets one controller fall silent until the server lets
// it go. At the end every event is stored once and acknowledged, and the gateway has one record
// per stored forwardable event, numbered without gaps.
//
// A controller never drops its connection between a frame and its acknowledgement: the
// protocol has no duplicate check, so a frame resent after such a drop may be stored twice.
#include "tests/centralisation/ForwardingFixture.h"

#include <QTest>
#include <QTimer>

#include <random>
#include <utility>

namespace tess::test {
namespace {

constexpr int Controllers = 10;
constexpr int EventsPerController = 40;
// Frames without an answer are sent again after this long; far above the processing time of
// one event, so that the copy sent again was never handed over.
constexpr int NoAnswerMs = 3000;

// One controller's event connection and its queue of events.
class LoadController : public QObject {
public:
    using PortOf = std::function<quint16()>;

    LoadController(int n, PortOf port, unsigned seed) : n_(n), port_(std::move(port)), rng_(seed) {
        answerTimer_.setSingleShot(true);
        answerTimer_.setInterval(NoAnswerMs);
        connect(&answerTimer_, &QTimer::timeout, this, [this] {
            ++noAnswer;
            SendCurrent();
        });
    }

    // After its next acknowledgement the controller sends nothing for `ms`, whatever happens
    // to its connection meanwhile.
    void PauseAfterNextAcknowledgement(int ms) { pauseMs_ = ms; }

    void Start() { Connect(); }
    bool Done() const { return next_ >= EventsPerController; }
    int Acknowledged() const { return next_; }

    int busy = 0;
    int noAnswer = 0;
    int drops = 0;
    int lostConnections = 0;

private:
    // Frame i (counter i + 1): reader, user, module and unforwarded events in turn.
    QByteArray FrameOf(int i) const {
        const quint16 counter = quint16(i + 1);
        switch (i % 5) {
        case 0:
            return ControllerFrame(n_, 110, 0, 0, 5, 0, counter);
        case 1:
            return ControllerFrame(n_, 105, 0, 12, 5, 7, counter);
        case 2:
            return ControllerFrame(n_, 320, 2, 1, n_, 0, counter);
        case 3:
            return ControllerFrame(n_, 313, 2, 3, n_, 0, counter);
        default:
            return ControllerFrame(n_, 102, 0, 12, 6, 0, counter);
        }
    }

    void Connect() {
        if (Done())
            return;
        answerTimer_.stop();
        // The old connection goes later: this may run inside its own signal.
        if (simulator_)
            simulator_.release()->deleteLater();
        const quint16 port = port_();
        if (port == 0) {
            QTimer::singleShot(20, this, [this] { Connect(); });
            return;
        }
        simulator_ = std::make_unique<EventControllerSimulator>();
        EventControllerSimulator* simulator = simulator_.get();
        connect(simulator, &EventControllerSimulator::AnswerReceived, this,
                [this, simulator](const EventControllerSimulator::Answer& answer) {
                    if (simulator == simulator_.get())
                        OnAnswer(answer);
                });
        connect(simulator, &EventControllerSimulator::Disconnected, this, [this, simulator] {
            if (simulator != simulator_.get())
                return;
            ++lostConnections;
            answerTimer_.stop();
            QTimer::singleShot(20, this, [this] { Connect(); });
        });
        if (!simulator->ConnectTo(port, QHostAddress(QHostAddress::LocalHost), 1000)) {
            QTimer::singleShot(20, this, [this] { Connect(); });
            return;
        }
        SendCurrent();
    }

    void SendCurrent() {
        if (Done() || paused_ || !simulator_ || !simulator_->IsConnected())
            return;
        simulator_->SendRaw(FrameOf(next_));
        answerTimer_.start();
    }

    void OnAnswer(const EventControllerSimulator::Answer& answer) {
        using Kind = EventControllerSimulator::Answer::Kind;
        if (answer.kind == Kind::Busy) {
            ++busy;
            answerTimer_.stop();
            QTimer::singleShot(2, this, [this] { SendCurrent(); });
            return;
        }
        if (answer.kind != Kind::AckEven || answer.bytes.size() < 11)
            return;
        const int counter = quint8(answer.bytes[9]) | quint8(answer.bytes[10]) << 8;
        if (counter != next_ + 1 || quint8(answer.bytes[8]) != n_)
            return;
        answerTimer_.stop();
        ++next_;
        if (Done())
            return;
        if (pauseMs_ > 0) {
            paused_ = true;
            QTimer::singleShot(std::exchange(pauseMs_, 0), this, [this] {
                paused_ = false;
                SendCurrent();
            });
            return;
        }
        if (std::uniform_int_distribution<int>(0, 9)(rng_) == 0) {
            // Dropped between the acknowledgement and the next frame.
            ++drops;
            EventControllerSimulator* simulator = simulator_.get();
            simulator->disconnect(this);
            simulator->Disconnect();
            Connect();
            return;
        }
        SendCurrent();
    }

    int n_;
    PortOf port_;
    std::mt19937 rng_;
    std::unique_ptr<EventControllerSimulator> simulator_;
    QTimer answerTimer_;
    int next_ = 0;
    int pauseMs_ = 0;
    bool paused_ = false;
};

class ServiceLoadTest : public ForwardingFixture {
protected:
    void SetUp() override {
        ForwardingFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (int n = 4; n <= Controllers; ++n)
            ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, "
                                   "CENT_COD_SITE) VALUES (?, ?, 7777)",
                                   {n, QStringLiteral("Centrale %1").arg(n)}));
        // Silence lets a connection go after 30 ticks of 50 ms.
        parameters_.silenceTickMs = 50;
    }

    int TotalAcknowledged() const {
        int total = 0;
        for (const auto& controller : load_)
            total += controller->Acknowledged();
        return total;
    }
    bool AllDone() const {
        return std::all_of(load_.begin(), load_.end(), [](const auto& c) { return c->Done(); });
    }

    std::vector<std::unique_ptr<LoadController>> load_;
};

TEST_F(ServiceLoadTest, EveryEventIsStoredOnceAcknowledgedAndForwardedInOrder) {
    Start();
    LoginGateway();
    const auto port = [this] {
        return service_->ControllerServer().IsOpen() ? service_->ControllerServer().Port()
                                                     : quint16(0);
    };
    for (int n = 1; n <= Controllers; ++n)
        load_.push_back(std::make_unique<LoadController>(n, port, 1000u + n));
    for (auto& controller : load_)
        controller->Start();

    CommandClient command(service_->CommandPort().Port());
    const int all = Controllers * EventsPerController;
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= all / 5; }, 60000));
    ASSERT_EQ(command.Ask("R", 1), "R");
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= all / 2; }, 60000));
    ASSERT_EQ(command.Ask("A", 1), "A");
    QTest::qWait(300);
    ASSERT_EQ(command.Ask("M", 1), "M");
    // Controller 10 falls silent past the silence limit; the server lets it go.
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }));
    load_.back()->PauseAfterNextAcknowledgement(2500);
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 120000)) << TotalAcknowledged();

    // Every event stored once, with its controller and counter.
    EXPECT_EQ(
        site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT > 0").toInt(),
        all);
    EXPECT_EQ(site_
                  .Scalar("SELECT COUNT(*) FROM (SELECT DISTINCT EVEN_JXR, EVEN_CPT_CENT FROM "
                          "T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT > 0)")
                  .toInt(),
              all);
    EXPECT_EQ(site_.Scalar("SELECT MAX(EVEN_CPT_CENT) FROM T_EVENEMENTS_EVEN").toInt(),
              EventsPerController);

    // One record per stored forwardable event (connection events included), numbered from 0.
    const auto forwardable = [this] {
        return site_
            .Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE "
                    "(EVEN_NUMERO = 1 AND EVEN_NUM_ACTION BETWEEN 1 AND 23) OR "
                    "(EVEN_NUMERO = 3 AND (EVEN_NUM_ACTION BETWEEN 5 AND 18 OR "
                    "EVEN_NUM_ACTION BETWEEN 25 AND 28))")
            .toInt();
    };
    // The connection events of the last drops come after the last acknowledgement.
    EXPECT_TRUE(WaitFor([&] { return gateway_.Records().size() == forwardable(); }, 5000))
        << gateway_.Records().size() << " records for " << forwardable() << " rows";
    for (qsizetype i = 0; i < gateway_.Records().size(); ++i)
        ASSERT_EQ(GatewaySimulator::Sequence(gateway_.Records()[i]), i);
    EXPECT_EQ(gateway_.PendingBytes(), 0);

    // The run went through what it was meant to.
    int busy = 0, drops = 0, lost = 0;
    for (const auto& controller : load_) {
        busy += controller->busy;
        drops += controller->drops;
        lost += controller->lostConnections;
    }
    EXPECT_GT(busy, 0);
    EXPECT_GT(drops, 0);
    EXPECT_GT(lost, Controllers); // "R" and "A" let every controller go
    EXPECT_GE(CountLog(service_->Log().Text(262) + "10"), 1);
    EXPECT_EQ(LogStartingWith("BD erreur"), QStringList());
}

} // namespace
} // namespace tess::test
