#pragma once

// A controller of the load tests on the service's event server: it sends its events one after
// the other, each with its own counter, and, as the controllers do, sends a frame again after
// "BUSY", after an answer that does not come and after a lost connection (connecting again); an
// event counts as delivered only with its own "ACK EVEN", after which the controller forgets it.
//
// A frame it sends again is the same bytes, as a controller's: one whose row was stored before
// its acknowledgement was lost (a connection that went meanwhile) is known by the server's
// repeat check and not stored twice.

#include "tests/simulators/EventControllerSimulator.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <random>

namespace tess::test {

class ResendingController : public QObject {
public:
    // The event server's port, 0 while it is closed.
    using PortOf = std::function<quint16()>;
    // Frame i (0 first) of controller n, whose counter is i + 1.
    using FrameOf = std::function<QByteArray(int n, int i)>;

    struct Options {
        int events = 40;
        // A frame without an answer is sent again after this long: far above the processing of
        // one event (a lock wait included), so that the copy sent again was never handed over.
        int noAnswerMs = 3000;
        // One acknowledgement in `dropOneIn` (0: none) is followed by a dropped connection
        // before the next frame.
        int dropOneIn = 0;
        // The pause between an acknowledgement and the next event.
        int gapMs = 0;
        // The loopback address the controller connects from (127.0.0.1 when not set).
        QHostAddress localAddress;
    };

    ResendingController(int n, PortOf port, FrameOf frame, Options options, unsigned seed);

    // Connects and sends the first event.
    void Start();
    // A frame answered "BUSY" is sent again after this long (2 ms at first); from the next
    // "BUSY" on.
    void SetBusyRetryMs(int ms) { busyRetryMs_ = ms; }
    // Sends the current frame again now (on its connection, when it has one).
    void SendAgain() { SendCurrent(); }
    // `count` more events to send after the last one (sent at once when all were delivered).
    void AddEvents(int count);
    // After its next acknowledgement the controller sends nothing for `ms`, whatever happens to
    // its connection meanwhile.
    void PauseAfterNextAcknowledgement(int ms) { pauseMs_ = ms; }

    bool Done() const { return next_ >= events_; }
    int Acknowledged() const { return next_; }
    // "BUSY" and acknowledgements, the answers to a frame.
    int FrameAnswers() const { return busy + next_; }

    // Answers of any kind ("BUSY", acknowledgements, anything else) and connections the
    // service closed: what the controller heard.
    int Heard() const { return answers + lostConnections; }

    int answers = 0;
    int busy = 0;
    int noAnswer = 0;
    int drops = 0;
    int lostConnections = 0;

private:
    void Connect();
    void SendCurrent();
    void OnAnswer(const EventControllerSimulator::Answer& answer);

    int n_;
    PortOf port_;
    FrameOf frame_;
    Options options_;
    std::mt19937 rng_;
    std::unique_ptr<EventControllerSimulator> simulator_;
    QTimer answerTimer_;
    int events_;
    int next_ = 0;
    int pauseMs_ = 0;
    int busyRetryMs_ = 2;
    bool paused_ = false;
};

} // namespace tess::test
