#pragma once

#include "common/link/TControllerIdentity.h"
#include "common/link/TLoginFrame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace tess::test {

// What the simulated controller does with one frame. By default it gives its normal answer;
// a scripted action may replace the answer (Reply, Busy, Error), or keep the normal effect and
// lose the answer (Silence), close the connection instead of answering, deliver the answer
// late (delayMs), scramble its bytes on the wire (Garble) or hold it back until the next
// answer, both going out in one write (Hold: two answers arriving in one read, as a loaded
// controller or network delivers them).
struct FrameAction {
    enum class Kind { Answer, Silence, Close, Garble, Hold };
    Kind kind = Kind::Answer;
    std::optional<QByteArray> answer; // replaces the normal answer and its effect
    int delayMs = 0;

    static FrameAction Reply(const QByteArray& text);
    static FrameAction Busy() { return Reply("BUSY"); }
    static FrameAction Error() { return Reply("ERROR"); }
    static FrameAction Silent();
    static FrameAction CloseConnection();
    static FrameAction Garbled();
    static FrameAction HeldForNext();
    static FrameAction Delayed(int milliseconds);
};

// Which frames a scripted action applies to; -1 matches anything.
struct FrameMatch {
    int operation = -1;
    int tableCode = -1;
    int index = -1;

    static FrameMatch Any() { return {}; }
    static FrameMatch Operation(int operation) { return {operation, -1, -1}; }
    bool Matches(const QByteArray& frame) const;
};

// The protocol side of a controller, without sockets, so that the TCP simulator and a future
// fake USB device answer alike: login checks, a record store per table and index, acknowledged
// end frames and commands. Frames and answers here are plain bytes.
class SimulatedController {
public:
    // Per-connection state.
    struct Session {
        bool loggedIn = false;
        int loginMode = -1;
        int loginVariant = -1;
    };
    struct Reply {
        FrameAction action;
        QByteArray answer; // plain bytes to send, for Answer, Garble, Hold and a delayed answer
    };

    // The login values the controller accepts; an empty text or number 0 accepts anything.
    void SetExpectedLogin(const TControllerIdentity& identity, int controllerNumber);
    // A controller already serving a logged-in connection answers "BUSY" to a second login.
    void SetBusyWhileLoggedIn(bool busy) { busyWhileLoggedIn_ = busy; }
    // Answer to a poll frame: "ACK_POLL_IP" over TCP, "ACK_POLL_USB" over USB.
    void SetPollAnswer(const QByteArray& answer) { pollAnswer_ = answer; }
    // Answer to query and command frames (and to a login carrying a command); "ACK" by default.
    void SetCommandHandler(std::function<QByteArray(const QByteArray& frame)> handler);

    // Scripted actions: the first rule that matches a frame and still has uses applies;
    // times -1 keeps a rule for ever.
    void Script(const FrameMatch& match, const FrameAction& action, int times = 1);
    void ClearScript() { rules_.clear(); }

    // The record store, by table code and record index.
    void SetRecord(int tableCode, int index, const QByteArray& body);
    std::optional<QByteArray> Record(int tableCode, int index) const;
    int RecordCount(int tableCode) const;
    const std::map<std::pair<int, int>, QByteArray>& Records() const { return records_; }
    void ClearRecords() { records_.clear(); }
    int EndOfTransferCount() const { return endOfTransferCount_; }

    // Whether another session holds a login (for BUSY); maintained by the transport.
    void SetLoggedInSessions(int count) { loggedInSessions_ = count; }

    Reply HandleFrame(Session& session, const QByteArray& frame);

private:
    struct Rule {
        FrameMatch match;
        FrameAction action;
        int remaining;
    };

    QByteArray NormalAnswer(Session& session, const QByteArray& frame);
    QByteArray LoginAnswer(Session& session, const QByteArray& frame);

    TControllerIdentity expected_;
    int expectedNumber_ = 0;
    bool busyWhileLoggedIn_ = false;
    int loggedInSessions_ = 0;
    QByteArray pollAnswer_ = "ACK_POLL_IP";
    std::function<QByteArray(const QByteArray&)> commandHandler_;
    QList<Rule> rules_;
    std::map<std::pair<int, int>, QByteArray> records_;
    int endOfTransferCount_ = 0;
};

} // namespace tess::test
