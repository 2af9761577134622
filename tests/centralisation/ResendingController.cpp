/*
 * Delivers numbered frames strictly one at a time: `next_` moves on only in `OnAnswer`, when the
 * acknowledgement matches the frame in flight. Every other path, be it a busy answer, a silence or
 * a lost connection, leads back to `SendCurrent` with the same `next_`. `Connect` replaces the
 * simulator and sends that frame at once. Retries and pauses are timers, so the object needs a
 * running Qt event loop.
 */
#include "tests/centralisation/ResendingController.h"

#include <utility>

namespace tess::test {

ResendingController::ResendingController(int n, PortOf port, FrameOf frame, Options options,
                                         unsigned seed)
    : n_(n), port_(std::move(port)), frame_(std::move(frame)), options_(options), rng_(seed),
      events_(options.events) {
    answerTimer_.setSingleShot(true);
    answerTimer_.setInterval(options_.noAnswerMs);
    connect(&answerTimer_, &QTimer::timeout, this, [this] {
        ++noAnswer;
        SendCurrent();
    });
}

void ResendingController::Start() {
    Connect();
}

void ResendingController::AddEvents(int count) {
    // Read before `events_` grows: with 40 of 40 delivered nothing is pending, so sending must be
    // restarted here; otherwise the cycle under way reaches the new events.
    const bool wasDone = Done();
    events_ += count;
    if (!wasDone)
        return;
    // An idle connection may have been let go meanwhile.
    if (simulator_ && simulator_->IsConnected())
        SendCurrent();
    else
        Connect();
}

void ResendingController::Connect() {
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
    if (!options_.localAddress.isNull())
        simulator->SetLocalAddress(options_.localAddress);
    connect(simulator, &EventControllerSimulator::AnswerReceived, this,
            [this, simulator](const EventControllerSimulator::Answer& answer) {
                // A replaced simulator lives until its deferred deletion; its late signals must
                // not touch the current exchange.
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

void ResendingController::SendCurrent() {
    // Delayed calls may land after the last delivery, in a pause or between connections; `Connect`
    // sends the frame later if needed.
    if (Done() || paused_ || !simulator_ || !simulator_->IsConnected())
        return;
    simulator_->SendRaw(frame_(n_, next_));
    answerTimer_.start();
}

void ResendingController::OnAnswer(const EventControllerSimulator::Answer& answer) {
    using Kind = EventControllerSimulator::Answer::Kind;
    ++answers;
    if (answer.kind == Kind::Busy) {
        ++busy;
        answerTimer_.stop();
        QTimer::singleShot(busyRetryMs_, this, [this] { SendCurrent(); });
        return;
    }
    if (answer.kind != Kind::AckEven || answer.bytes.size() < 11)
        return;
    // Low byte first: 0x2C then 0x01 gives 300, which matches `next_` 299. A second
    // acknowledgement of a frame sent twice carries an older counter and is ignored.
    const int counter = quint8(answer.bytes[9]) | quint8(answer.bytes[10]) << 8;
    if (counter != next_ + 1 || quint8(answer.bytes[8]) != n_)
        return;
    answerTimer_.stop();
    ++next_;
    if (Done())
        return;
    if (pauseMs_ > 0) {
        paused_ = true;
        // The exchange zeroes `pauseMs_`, so one request gives one pause.
        QTimer::singleShot(std::exchange(pauseMs_, 0), this, [this] {
            paused_ = false;
            SendCurrent();
        });
        return;
    }
    // With `dropOneIn` 4 the draw is 0 to 3, a drop one time in four on average; with 1 it always
    // drops.
    if (options_.dropOneIn > 0 &&
        std::uniform_int_distribution<int>(0, options_.dropOneIn - 1)(rng_) == 0) {
        // Dropped between the acknowledgement and the next frame.
        ++drops;
        EventControllerSimulator* simulator = simulator_.get();
        // Signals are cut first, so this drop is not counted in `lostConnections` and schedules no
        // second `Connect`.
        simulator->disconnect(this);
        simulator->Disconnect();
        Connect();
        return;
    }
    if (options_.gapMs > 0)
        QTimer::singleShot(options_.gapMs, this, [this] { SendCurrent(); });
    else
        SendCurrent();
}

} // namespace tess::test
