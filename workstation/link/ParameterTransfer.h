#pragma once

#include "common/hid/HidDevice.h"
#include "common/link/TControllerIdentity.h"
#include "common/link/TControllerLink.h"
#include "workstation/link/TransferRecordSteps.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <set>

namespace tess {

class usb_hid;

// The state of a parameter transfer.
enum TTransferState {
    tsIdle = 0,           // no transfer; the selection can be edited
    tsRunning = 1,        // a controller is being served; frames are sent
    tsStopAsked = 2,      // the stop question is shown; answers are ignored, the poll runs
    tsStopping = 3,       // the transfer has ended; the link closes and the text follows
    tsNextController = 4, // the link is closing before the next controller is opened
};

// The parameter transfer between the open site and up to ten controllers, without a window:
// the controllers are served one after the other in ascending number, each logged in and
// given (or asked for) the records of the chosen functions in the fixed function order, one
// record in flight at a time, each acknowledged before the next. Over TCP every frame is
// guarded by the answer watchdog (one resend, then failure); over USB there is none.
//
// Every end goes through StopTransfer with its text; the link is closed a moment later and
// Finished reports the text. Any error of a record step (database, builder, parser, a short
// answer) ends the transfer with the table's text: the transfer never reports success after an
// error and never waits on one. Everything runs on the thread that owns the object, but for the
// storing of the users read back (UserReadStore, on a thread of its own).
class ParameterTransfer : public QObject {
    Q_OBJECT
public:
    enum class Direction { PcToController, ControllerToPc };
    enum class Network { Tcp, Usb };
    // The function index of the end-of-transfer frame.
    static constexpr int EndFrameFunction = 255;
    static constexpr int WatchdogIntervalMs = TControllerLink::DefaultWatchdogIntervalMs;
    static constexpr int PollIntervalMs = 5000;
    static constexpr int DisconnectDelayMs = 100;

    using DeviceFactory = std::function<std::unique_ptr<HidDevice>()>;

    struct Request {
        Direction direction = Direction::PcToController;
        Network network = Network::Tcp;
        // Controllers to serve, 1 to 10 (over USB: the one controller of the USB choice).
        QList<int> controllers;
        // Function numbers 1 to 15 to run; they run in function order whatever this order.
        QList<int> functions;
        // The controller functions 8 to 14 are read from (TCP, controller to PC).
        int mainController = 0;
    };

    explicit ParameterTransfer(TransferDatabases databases, QObject* parent = nullptr);
    ~ParameterTransfer() override;

    // The USB device the transfer opens (the real hidapi device by default).
    void SetDeviceFactory(DeviceFactory factory) { deviceFactory_ = std::move(factory); }
    // Timings; tests shorten them.
    void SetTimings(int watchdogMs, int pollMs, int disconnectMs);
    // How long one armed USB read waits (tests shorten it).
    void SetUsbReadTimeout(int milliseconds) { usbReadTimeoutMs_ = milliseconds; }

    // Starts a transfer with the identities the connection settings built. False, and nothing
    // done, unless idle or when there is nothing to do.
    bool Start(const TControllerIdentities& identities, const Request& request);
    // The stop button while running: state tsStopAsked, the keep-alive poll starts.
    bool AskStop();
    // The operator's answer to the stop question: Yes stops with "Transfert paramétrage
    // interrompu"; No goes on and sends the last frame again (unless the transfer ended
    // meanwhile).
    void AnswerStop(bool stop);

    TTransferState State() const { return state_; }
    bool IsIdle() const { return state_ == tsIdle; }
    // A link exists: an open socket or a USB object. The window cannot close meanwhile.
    bool HasLink() const;
    int Current() const { return current_; }
    int FunctionIndex() const { return functionIndex_; }
    int StepCounter() const { return stepCounter_; }
    bool EndFramePending() const { return endFramePending_; }
    int ResendCount() const { return resendCount_; }
    const QByteArray& AnswerBuffer() const { return answer_; }
    const QByteArray& LastFrame() const { return frame_; }
    int PollsSent() const { return pollsSent_; }
    // The text of the last end (also while it is pending).
    const QString& EndText() const { return endText_; }
    bool Succeeded() const { return succeeded_; }
    // Notes the records left aside without stopping, as texts, since Start.
    const QStringList& Notes() const { return notes_; }
    // The same notes with the record each is about, for the list shown at the end.
    const QList<TRecordReport::Note>& NoteRecords() const { return noteRecords_; }

    // For the record steps and the window: the error stop, with its text.
    void StopTransfer(const QString& text);

signals:
    void StateChanged(int state);
    // The link is open and the login went out (the button reads "Déconnexion …").
    void LinkOpened(int controller);
    // The controller bar: served controllers, their maximum, and lstTextes 184 + number.
    void ControllerProgress(int position, int maximum, const QString& label);
    // The function bar: the running function's label, position and maximum.
    void FunctionProgress(const QString& label, int position, int maximum);
    // The running function (its entry in the list to transfer is highlighted), 0 when none.
    void FunctionStarted(int function);
    // The transfer is over and the link closed: the text to show, and whether it succeeded.
    void Finished(const QString& text, bool success);

protected:
    bool event(QEvent* event) override;

private:
    void OpenLink();
    void SendLogin();
    bool SendFrame(const QByteArray& frame, bool repeat = false);
    void SendRaw(const QByteArray& frame);
    void HandleAnswer(const QByteArray& answer, int length);
    void HandleLoginAnswer();
    bool NextTransferFunction();
    void StartFunction();
    void WriteStep(bool first);
    void ReadStep();
    void ParseStep();
    bool IsFunctionAllowed(int function) const;
    void SendEndOfTransfer();
    void FinishStop();
    void PostStep();
    void OnDisconnected();
    void OnSocketError(TSocketErrorKind kind);
    void OnWatchdog(int expiries);
    void OnPoll();
    void ResendWhenQuiet();
    void SetState(TTransferState state);
    void ReportFunction();
    void CollectNotes();
    void ReleaseUsb();

    TransferRecordSteps steps_;
    DeviceFactory deviceFactory_;
    TControllerLink link_;
    usb_hid* usb_ = nullptr;
    QTimer pollTimer_;
    QTimer disconnectTimer_;
    int usbReadTimeoutMs_ = 0;

    TControllerIdentities identities_;
    Request request_;
    std::set<int> functions_;
    std::array<int, MaxControllers> targets_{};
    TTransferState state_ = tsIdle;
    int current_ = 0;
    int controllerPosition_ = 0;
    int controllerMaximum_ = 1;
    int functionIndex_ = 0;
    int stepCounter_ = 0;
    bool endFramePending_ = false;
    int resendCount_ = 0;
    QString pendingText_;
    QString endText_;
    bool succeeded_ = false;
    QByteArray frame_;
    QByteArray answer_;
    int pollsSent_ = 0;
    // Polls sent on this link whose answer has not come yet.
    int pollAnswersDue_ = 0;
    // The last frame sent has had no answer yet (a poll's answer does not count).
    bool frameAnswerDue_ = false;
    // No was answered while an answer was still due: the last frame goes out again once it
    // has come (TCP; bounded by the watchdog).
    bool resendHeld_ = false;
    bool stepPosted_ = false;
    QStringList notes_;
    QList<TRecordReport::Note> noteRecords_;
};

} // namespace tess
