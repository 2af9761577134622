#pragma once

#include "common/dispatch/TControllerSlot.h"
#include "common/link/ControllerIdentityRows.h"
#include "common/link/TControllerIdentity.h"
#include "common/link/TControllerLink.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <functional>

namespace tess {

class MessageSink;

// The colours of the status line.
enum class TStatusColour { Green, Red, WindowText };

// What the status line reports during a dispatch; each host words it in its own text list.
enum class TDispatchStatus {
    Connecting,
    LoginSent,
    FrameSent,
    LoginPassword, // "PASSWORD"
    LoginHardware, // "HARDWARE"
    LoginBusy,     // "BUSY"
    LoginOther,    // any other login answer
    CommandError,  // "ERROR"
    SocketGeneral,
    SocketSend,
    SocketReceive,
    SocketConnect,
    SocketDisconnect,
    SocketAccept,
    SocketOther,
    NoAnswer, // the watchdog gave up
};

// Sends one queued frame to one controller or to every target controller in turn over TCP and
// keeps each controller's answer in its slot: connect, log in, send the frame, store the
// answer, close, next. A refused login, "ERROR", a socket error or a watchdog failure ends the
// whole dispatch there; the controllers not yet served are not served. One answer watchdog
// guards the whole dispatch: started with it and not restarted between controllers, it lets
// the current controller's frame go out once more and fails the dispatch at the next expiry.
//
// Two hosts run it: the live-update window and the command frame. They differ in their status
// texts, in where the two end-of-step messages go, and in whether a status check may travel
// inside the login; everything else is this class. All on the thread that owns it.
class TControllerDispatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int WatchdogIntervalMs = TControllerLink::DefaultWatchdogIntervalMs;
    // The socket mark, read when the connection ends: why it was closed.
    static constexpr int MarkServing = 1;
    static constexpr int MarkNextController = 4;
    static constexpr int MarkDispatchOver = 0;

    explicit TControllerDispatcher(QObject* parent = nullptr);
    ~TControllerDispatcher() override;

    // --- host settings

    // Where the two steps of a dispatch are posted: the next controller (the receiver calls
    // ConnectCurrent) and the end of the dispatch. A null receiver is this dispatcher, which
    // connects on its own and emits DispatchEnded.
    void SetMessageTargets(QObject* nextReceiver, int nextMessage, QObject* doneReceiver,
                           int doneMessage);
    // The host's wording of the status line; the live update's texts by default.
    void SetStatusTexts(std::function<QString(TDispatchStatus)> texts);
    static QString LiveUpdateText(TDispatchStatus status);
    // The command frame's status check (07 15) travels inside the login, whose first answer is
    // then the check's answer. Off for the live update.
    void SetStatusCheckInLogin(bool allowed) { statusCheckInLogin_ = allowed; }
    void SetWatchdogInterval(int milliseconds) { link_.SetWatchdogInterval(milliseconds); }
    int WatchdogInterval() const { return link_.WatchdogInterval(); }

    // --- targets

    // True when CONNEXION has a row whose DEMARRAGE begins with 'O' and one of the ten letters
    // of CENT_TCP_IP is 'O'. `readOk` is false when the read failed (the result is then false).
    static bool IsLinkEnabled(QSqlDatabase db, bool& readOk);
    // Rebuilds id_cent from the site tables and the slots' target flags from it.
    ControllerIdentityRows::LoadResult LoadTargets(QSqlDatabase db);
    // Both reads as a host runs them: each failed read shows the host's text in a message box,
    // in the order of the reads; a failed CONNEXION read gives a link that is not enabled.
    bool IsLinkEnabled(QSqlDatabase db, MessageSink& sink, const QString& connexionFailed);
    void LoadTargets(QSqlDatabase db, MessageSink& sink, const QString& centralesFailed,
                     const QString& connexionFailed, const QString& identificationFailed);
    // The same from identities already loaded.
    void SetTargets(const TControllerIdentities& identities);
    const TControllerIdentities& id_cent() const { return id_cent_; }

    // --- a dispatch

    // Starts a new queue: current 0, every slot's pending, answered, length and mode cleared
    // (target flags and data stay). False, and nothing changed, while a dispatch runs.
    bool BeginDispatch();
    // Queues a frame for controller 1 to 10 (a target or not), or with 0 for every target.
    // False for another number.
    bool QueueFrame(const QByteArray& frame, int loginMode, int controller);
    // Connects to the first queued controller (when there is one) and starts the watchdog.
    void StartDispatch();
    // The three above in one: one frame for one controller, or for every target with 0.
    bool Send(const QByteArray& frame, int loginMode, int controller);
    bool IsDispatching() const { return dispatching_; }

    // Moves current on to the next pending controller; false when none is left (current is
    // then one past the controller last served).
    bool NextTarget();
    // Opens the connection to the current controller (on the next-controller message).
    void ConnectCurrent();

    // At least one slot pending, and every pending slot answered "ACK".
    bool AllAcknowledged() const;

    // --- what hosts and callers read

    const std::array<TControllerSlot, MaxControllers>& Slots() const { return slots_; }
    // Slot of controller 1 to 10.
    const TControllerSlot& Slot(int controller) const;
    int Current() const { return current_; }
    int SocketMark() const { return socketMark_; }
    bool FrameSent() const { return frameSent_; }
    int ResendCount() const { return link_.ResendCount(); }
    bool IsWatchdogActive() const { return link_.IsWatchdogActive(); }
    // The last answer received, with its NUL.
    const QByteArray& LastAnswer() const { return lastAnswer_; }

    // The status line: the current controller's label, ", ", the text. When no queued
    // controller is current (no target at all, or the queue done) the text stands alone.
    void ShowStatus(const QString& text, TStatusColour colour);
    // The same with the host's text for a step.
    void ShowStatus(TDispatchStatus status, TStatusColour colour);
    const QString& StatusLine() const { return statusLine_; }
    TStatusColour StatusColour() const { return statusColour_; }

signals:
    void StatusChanged(const QString& line, tess::TStatusColour colour);
    // A connection to the current controller is being opened (the command frame's animation).
    void ConnectionStarted(int controller);
    // The dispatch is over: emitted once per dispatch, as its end message is posted (the
    // command frame stops its busy indicator here; the end message itself may go elsewhere).
    void DispatchOver();
    // Emitted when this dispatcher receives its own end message (no done receiver set).
    void DispatchEnded();

protected:
    bool event(QEvent* event) override;

private:
    TControllerSlot& CurrentSlot();
    void SendLogin();
    void HandleAnswer(const QByteArray& answer, int length);
    void HandleLoginAnswer(const QByteArray& answer);
    void SendQueuedFrame();
    void StoreAnswer(const QByteArray& answer, int length);
    void OnDisconnected();
    void SocketError(TSocketErrorKind kind);
    void OnWatchdog(int resendCount);
    // Ends the dispatch after a failure shown on the status line: an open connection is closed
    // (its end closes the dispatch), otherwise the end message goes at once.
    void Fail(TDispatchStatus status);
    void PostNextController();
    void PostDispatchDone();

    TControllerIdentities id_cent_;
    std::array<TControllerSlot, MaxControllers> slots_;
    int current_ = 0;
    bool frameSent_ = false;
    bool commandInLogin_ = false;
    bool statusCheckInLogin_ = false;
    bool dispatching_ = false;
    int socketMark_ = MarkDispatchOver;
    QByteArray lastAnswer_;
    TControllerLink link_;
    std::function<QString(TDispatchStatus)> texts_;
    QString statusLine_;
    TStatusColour statusColour_ = TStatusColour::WindowText;
    QPointer<QObject> nextReceiver_;
    QPointer<QObject> doneReceiver_;
    int nextMessage_;
    int doneMessage_;
};

} // namespace tess
