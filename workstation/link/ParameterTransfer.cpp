/*
 * Runs a parameter transfer as a state machine driven by link signals, timers and one posted
 * event. Start opens the first controller's link, the login goes out once it is open, and its
 * answer starts the first function. From then on an accepted answer leads to the next record taken
 * from steps_, and when a function runs out NextTransferFunction picks the next function, the end
 * frame, the next controller or the end. frame_ keeps the last frame so that the watchdog or a
 * refused stop can send it again. StopTransfer only begins the end; FinishStop, run by a timer,
 * frees the link and emits Finished.
 */
#include "workstation/link/ParameterTransfer.h"

#include "common/hid/HidapiDevice.h"
#include "common/hid/usb_hid.h"
#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordError.h"
#include "common/texts/MessageTable.h"

#include <QCoreApplication>
#include <QEvent>

namespace tess {
namespace {

// WM_TRANSFER_STEP: the next step, posted so that it runs outside the socket's event.
const QEvent::Type kTransferStep = static_cast<QEvent::Type>(QEvent::User + 1);

constexpr int kAnswerBufferSize = 512;

// lstInfos
constexpr int kNoUsbController = 11;
constexpr int kInterrupted = 12;
constexpr int kWriteError = 15;
constexpr int kDialogueError = 52;
constexpr int kCommandError = 53;
// lstTextes
constexpr int kControllerNumber = 184;
constexpr int kControllerDisconnected = 186;
constexpr int kTransferDone = 187;

} // namespace

ParameterTransfer::ParameterTransfer(TransferDatabases databases, QObject* parent)
    : QObject(parent), steps_(std::move(databases)),
      deviceFactory_([] { return std::make_unique<HidapiDevice>(); }) {
    link_.SetWatchdogInterval(WatchdogIntervalMs);
    pollTimer_.setInterval(PollIntervalMs);
    disconnectTimer_.setInterval(DisconnectDelayMs);
    disconnectTimer_.setSingleShot(true);
    // Over TCP this signal triggers the login. Over USB there is no such signal, and OpenLink
    // calls SendLogin itself.
    connect(&link_, &TControllerLink::Connected, this, &ParameterTransfer::SendLogin);
    connect(&link_, &TControllerLink::AnswerReceived, this, &ParameterTransfer::HandleAnswer);
    connect(&link_, &TControllerLink::Disconnected, this, &ParameterTransfer::OnDisconnected);
    connect(&link_, &TControllerLink::SocketError, this, &ParameterTransfer::OnSocketError);
    connect(&link_, &TControllerLink::WatchdogExpired, this, &ParameterTransfer::OnWatchdog);
    connect(&pollTimer_, &QTimer::timeout, this, &ParameterTransfer::OnPoll);
    connect(&disconnectTimer_, &QTimer::timeout, this, &ParameterTransfer::FinishStop);
}

ParameterTransfer::~ParameterTransfer() {
    pollTimer_.stop();
    disconnectTimer_.stop();
    steps_.Close();
    ReleaseUsb();
    // The link is a member and outlives this body. Its signals are cut before Close, so that a
    // Disconnected caused by the closing cannot reach OnDisconnected and start a stop during
    // destruction.
    link_.disconnect(this);
    link_.Close();
}

void ParameterTransfer::SetTimings(int watchdogMs, int pollMs, int disconnectMs) {
    link_.SetWatchdogInterval(watchdogMs);
    pollTimer_.setInterval(pollMs);
    disconnectTimer_.setInterval(disconnectMs);
}

bool ParameterTransfer::HasLink() const {
    // The USB object counts even when its Open failed or it was closed, until FinishStop deletes
    // it.
    return usb_ != nullptr || link_.IsOpen();
}

void ParameterTransfer::SetState(TTransferState state) {
    if (state_ == state)
        return;
    state_ = state;
    emit StateChanged(state);
}

bool ParameterTransfer::Start(const TControllerIdentities& identities, const Request& request) {
    if (state_ != tsIdle || request.controllers.isEmpty() || request.functions.isEmpty())
        return false;
    if (request.network == Network::Usb && request.controllers.size() != 1)
        return false;
    for (int n : request.controllers) {
        if (n < 1 || n > MaxControllers)
            return false;
    }
    identities_ = identities;
    request_ = request;
    functions_.clear();
    // The set sorts and drops duplicates: a request for 9, 3, 3 runs 3 and then 9. Numbers out of
    // range are left out without refusing the request.
    for (int f : request.functions) {
        // The operators are written only: no controller is ever asked for them.
        if (f >= 1 && f <= TransferRecordSteps::FunctionCount &&
            (request.direction == Direction::PcToController || TransferRecordSteps::IsReadBack(f)))
            functions_.insert(f);
    }
    if (functions_.empty())
        return false;

    // The state must be tsRunning before OpenLink, because SendLogin and SendFrame do nothing in
    // any other state.
    SetState(tsRunning);
    endText_.clear();
    succeeded_ = false;
    notes_.clear();
    noteRecords_.clear();
    pollsSent_ = 0;
    targets_.fill(0);
    // The maximum is one more than the number of distinct controllers. For controllers 2 and 5 it
    // is 3, and the position goes 1, 2, 3, so the bar is full only when the last controller is
    // finished.
    controllerMaximum_ = 1;
    controllerPosition_ = 1;
    for (int n : request.controllers) {
        // A controller listed twice finds its slot filled and is counted and served once.
        if (targets_[n - 1] == 0)
            ++controllerMaximum_;
        targets_[n - 1] = n;
    }
    current_ = 1;
    while (current_ <= MaxControllers && targets_[current_ - 1] == 0)
        ++current_;
    emit ControllerProgress(controllerPosition_, controllerMaximum_,
                            MessageTable::Textes(kControllerNumber) + QString::number(current_));
    OpenLink();
    return true;
}

// Runs once per controller. The counters of due answers start again at zero because they belong to
// one link: an answer still due on the closed link must not hold back a frame on the new one.
void ParameterTransfer::OpenLink() {
    functionIndex_ = 0;
    stepCounter_ = 0;
    endFramePending_ = false;
    pendingText_.clear();
    pollAnswersDue_ = 0;
    frameAnswerDue_ = false;
    resendHeld_ = false;
    if (request_.direction == Direction::PcToController)
        steps_.Preload(QList<int>(functions_.cbegin(), functions_.cend()));
    const TControllerIdentity& identity = identities_[current_ - 1];
    if (request_.network == Network::Tcp) {
        link_.Open(identity.ADRESSE_IP, identity.PORT);
        return; // the login follows the connection
    }
    // An empty factory falls back to the hidapi device. The object lives until ReleaseUsb; a USB
    // request names exactly one controller, so one object serves the whole transfer.
    usb_ = new usb_hid(deviceFactory_ ? deviceFactory_() : std::make_unique<HidapiDevice>(), this);
    if (usbReadTimeoutMs_ > 0)
        usb_->SetReadTimeout(usbReadTimeoutMs_);
    connect(usb_, &usb_hid::AnswerReceived, this, &ParameterTransfer::HandleAnswer);
    connect(usb_, &usb_hid::DialogueError, this,
            [this] { StopTransfer(MessageTable::Infos(kDialogueError)); });
    if (!usb_->Open(usb_hid::ControllerProductId, usb_hid::ControllerChannel)) {
        StopTransfer(MessageTable::Infos(kNoUsbController));
        return;
    }
    SendLogin();
}

void ParameterTransfer::SendLogin() {
    if (state_ != tsRunning)
        return;
    const TControllerIdentity& identity = identities_[current_ - 1];
    const TLoginMode mode =
        request_.direction == Direction::PcToController ? lmTransferToController : lmStandard;
    // The key has to be prepared before SendFrame, which sends the login through SendEncrypted.
    // The USB path writes its frames without that step.
    if (request_.network == Network::Tcp)
        link_.PrepareCipherKey(identity.ENCRYPT);
    link_.BuildLoginFrame(identity, current_, mode, lvPlain);
    emit LinkOpened(current_);
    SendFrame(link_.Frame());
}

bool ParameterTransfer::SendFrame(const QByteArray& frame, bool repeat) {
    if (state_ != tsRunning)
        return false;
    // A new frame starts with a fresh resend count. A repeat keeps the count, otherwise the second
    // expiry would look like the first and the frame would be repeated without end.
    if (!repeat) {
        frame_ = frame;
        link_.ResetResendCount();
        resendCount_ = 0;
    }
    if (request_.network == Network::Tcp) {
        if (link_.SendEncrypted(frame) <= 0) {
            StopTransfer(MessageTable::Infos(kWriteError));
            return false;
        }
        frameAnswerDue_ = true;
        link_.StartWatchdog();
        return true;
    }
    if (!usb_ || !usb_->Write(frame)) {
        StopTransfer(MessageTable::Infos(kDialogueError));
        return false;
    }
    frameAnswerDue_ = true;
    return true;
}

// Used for the poll, which must go out in tsStopAsked, where SendFrame refuses. It leaves frame_,
// frameAnswerDue_ and the watchdog alone, so a later resend repeats the record and not the poll.
void ParameterTransfer::SendRaw(const QByteArray& frame) {
    if (request_.network == Network::Tcp)
        link_.SendEncrypted(frame);
    else if (usb_)
        usb_->Write(frame);
}

void ParameterTransfer::HandleAnswer(const QByteArray& answer, int length) {
    // The buffer takes this answer alone: a short answer never leaves the bytes of the one
    // before it behind, where a parser would take them for a record.
    answer_ = answer.left(std::min({length, static_cast<int>(answer.size()), kAnswerBufferSize}));
    const TAnswerWord word = TControllerLink::ClassifyAnswer(answer_);
    if (word == TAnswerWord::AckPollIp || word == TAnswerWord::AckPollUsb) {
        // A poll's answer says nothing of the frame out: the frame's watchdog keeps running.
        if (pollAnswersDue_ > 0)
            --pollAnswersDue_;
        ResendWhenQuiet();
        return;
    }
    // Cleared before the test of resendHeld_, because ResendWhenQuiet sends nothing while this
    // flag is set.
    frameAnswerDue_ = false;
    if (resendHeld_) {
        // The answer to the frame as it went out before No: ignored like every answer while
        // the question was shown; the frame goes out again once nothing else is due.
        ResendWhenQuiet();
        return;
    }
    // An answer that arrives during the stop question is dropped and the transfer does not
    // advance. Nothing is skipped: after No, frame_ still holds that record and is sent again.
    if (state_ != tsRunning) {
        link_.StopWatchdog();
        return;
    }
    if (word == TAnswerWord::Error) {
        StopTransfer(MessageTable::Infos(kCommandError));
        return;
    }
    // Index 0 means that no function has started on this link, so the answer belongs to the login.
    if (functionIndex_ == 0) {
        link_.StopWatchdog();
        HandleLoginAnswer();
        return;
    }
    if (request_.direction == Direction::ControllerToPc) {
        link_.StopWatchdog();
        // The answer waits in answer_ until event() calls ParseStep.
        PostStep();
        return;
    }
    // A record written: "ACK" moves on; any other text (two answers read as one come out
    // garbled) changes nothing and leaves the watchdog running, so that the frame is repeated
    // and then the transfer fails instead of waiting for ever.
    if (word == TAnswerWord::Ack) {
        link_.StopWatchdog();
        WriteStep(false);
    }
}

void ParameterTransfer::HandleLoginAnswer() {
    const TAnswerWord word = TControllerLink::ClassifyAnswer(answer_);
    if (word == TAnswerWord::Login || (word == TAnswerWord::Ack && stepCounter_ == 1)) {
        if (NextTransferFunction())
            StartFunction();
        return;
    }
    // These refusals have a text of their own; any other unexpected answer to the login is
    // reported as a dialogue error.
    switch (word) {
    case TAnswerWord::Password:
    case TAnswerWord::Hardware:
    case TAnswerWord::Busy:
        StopTransfer(TControllerLink::AnswerText(word, TLinkTextSet::MessageTable));
        break;
    default:
        StopTransfer(MessageTable::Infos(kDialogueError));
        break;
    }
}

bool ParameterTransfer::IsFunctionAllowed(int function) const {
    // Functions above the per-controller limit are read over TCP from the main controller alone.
    // If that controller is not among those requested, they are not read at all.
    if (request_.network == Network::Tcp && request_.direction == Direction::ControllerToPc &&
        current_ != request_.mainController)
        return function <= TransferRecordSteps::LastPerControllerFunction;
    return true;
}

// Returns true when functionIndex_ names something for StartFunction to run. On false it has
// already ended the transfer or begun closing the link, so the caller must send nothing more.
// Writing functions 3 and 9, the index goes 0, 3, 9, 255 and back to 0.
bool ParameterTransfer::NextTransferFunction() {
    if (functionIndex_ < TransferRecordSteps::FunctionCount) {
        for (int f = functionIndex_ + 1; f <= TransferRecordSteps::FunctionCount; ++f) {
            if (functions_.count(f) && IsFunctionAllowed(f)) {
                functionIndex_ = f;
                emit FunctionStarted(f);
                return true;
            }
        }
    }
    // The flag is set only when writing, so a controller that was read from is finished without an
    // end frame.
    if (endFramePending_ && functionIndex_ != EndFrameFunction) {
        functionIndex_ = EndFrameFunction;
        return true;
    }
    // The controller is finished.
    ++controllerPosition_;
    functionIndex_ = 0;
    emit FunctionStarted(0);
    int next = current_ + 1;
    while (next <= MaxControllers && targets_[next - 1] == 0)
        ++next;
    if (next > MaxControllers) {
        emit ControllerProgress(controllerPosition_, controllerMaximum_,
                                MessageTable::Textes(kControllerNumber) +
                                    QString::number(current_));
        // Set before StopTransfer, which keeps it only when given the text of a completed
        // transfer.
        succeeded_ = true;
        StopTransfer(MessageTable::Textes(kTransferDone));
        return false;
    }
    current_ = next;
    emit ControllerProgress(controllerPosition_, controllerMaximum_,
                            MessageTable::Textes(kControllerNumber) + QString::number(current_));
    // The state changes before the close, so that OnDisconnected takes the disconnection as
    // expected and opens the next controller instead of reporting a lost link.
    SetState(tsNextController);
    link_.StopWatchdog();
    link_.Close(); // its end opens the next controller
    return false;
}

void ParameterTransfer::StartFunction() {
    stepCounter_ = 0;
    emit FunctionProgress(QString(), 0, 0);
    if (functionIndex_ != EndFrameFunction) {
        try {
            steps_.Begin(functionIndex_, current_);
        } catch (const TRecordError& error) {
            StopTransfer(error.InfoText());
            return;
        }
    }
    if (request_.direction == Direction::ControllerToPc) {
        ReadStep();
        return;
    }
    // Also set when the end frame itself starts; WriteStep then calls SendEndOfTransfer, which
    // clears it at once.
    endFramePending_ = true;
    WriteStep(true);
}

void ParameterTransfer::WriteStep(bool first) {
    // first matters only here: true sends the end frame, false means that its ACK has come and the
    // controller is done.
    if (functionIndex_ == EndFrameFunction) {
        if (first)
            SendEndOfTransfer();
        else if (NextTransferFunction())
            StartFunction();
        return;
    }
    std::optional<QByteArray> frame;
    try {
        frame = steps_.NextWriteFrame();
    } catch (const TRecordError& error) {
        StopTransfer(error.InfoText());
        return;
    }
    if (frame) {
        ++stepCounter_;
        ReportFunction();
        SendFrame(*frame);
        return;
    }
    // No frame means that the function has no record left, possibly none from the start. The next
    // function then begins at once, without waiting for an answer.
    CollectNotes();
    if (NextTransferFunction())
        StartFunction();
}

void ParameterTransfer::ReadStep() {
    QByteArray request;
    try {
        request = steps_.NextRequest();
    } catch (const TRecordError& error) {
        StopTransfer(error.InfoText());
        return;
    }
    ++stepCounter_;
    ReportFunction();
    SendFrame(request);
}

void ParameterTransfer::ParseStep() {
    try {
        steps_.StoreAnswer(answer_);
    } catch (const TRecordError& error) {
        StopTransfer(error.InfoText());
        return;
    }
    ReportFunction();
    // One answer may not complete the function: requests and answers alternate until steps_
    // reports the reading done.
    if (!steps_.ReadDone()) {
        ReadStep();
        return;
    }
    CollectNotes();
    if (NextTransferFunction())
        StartFunction();
}

void ParameterTransfer::ReportFunction() {
    emit FunctionProgress(steps_.Label(), steps_.Position(), steps_.Maximum());
}

void ParameterTransfer::CollectNotes() {
    // The report is kept for the loop: a range over a member of a temporary would read freed
    // memory.
    const TRecordReport report = steps_.TakeReport();
    for (const TRecordReport::Note& note : report.Notes()) {
        // Both lists grow together, so the text and the record of a note share the same index.
        notes_ << MessageTable::Infos(note.infoIndex);
        noteRecords_ << note;
    }
}

void ParameterTransfer::SendEndOfTransfer() {
    endFramePending_ = false;
    SendFrame(EndOfTransferFrame());
}

void ParameterTransfer::PostStep() {
    // Qt takes ownership of a posted event and deletes it after delivery, so it must be allocated
    // on the heap.
    QCoreApplication::postEvent(this, new QEvent(kTransferStep));
}

bool ParameterTransfer::event(QEvent* event) {
    if (event->type() != kTransferStep)
        return QObject::event(event);
    // The state is tested at delivery, not at posting. A step that arrives while the stop question
    // is shown or the transfer is ending is consumed without effect.
    if (state_ == tsNextController) {
        SetState(tsRunning);
        OpenLink();
    } else if (state_ == tsRunning && request_.direction == Direction::ControllerToPc &&
               functionIndex_ != 0) {
        ParseStep();
    }
    return true;
}

void ParameterTransfer::OnDisconnected() {
    // In tsStopping and tsIdle a disconnection is ignored, as it can come from the Close in
    // FinishStop.
    if (state_ == tsNextController) {
        PostStep();
        return;
    }
    if (state_ == tsRunning || state_ == tsStopAsked)
        StopTransfer(MessageTable::Textes(kControllerDisconnected));
}

void ParameterTransfer::OnSocketError(TSocketErrorKind kind) {
    if (state_ == tsIdle)
        return;
    StopTransfer(TControllerLink::ErrorText(kind, TLinkTextSet::MessageTable));
}

void ParameterTransfer::OnWatchdog(int expiries) {
    resendCount_ = expiries;
    if (state_ != tsRunning || request_.network != Network::Tcp)
        return;
    if (resendHeld_) {
        // What was due before No never came (or came unreadable): the frame goes out anyway.
        resendHeld_ = false;
        pollAnswersDue_ = 0;
        frameAnswerDue_ = false;
        SendFrame(frame_);
        return;
    }
    // The first expiry repeats the frame and the second ends the transfer, so an unanswered frame
    // fails after two watchdog intervals.
    if (expiries == 1) {
        SendFrame(frame_, true);
        return;
    }
    StopTransfer(MessageTable::Infos(kDialogueError));
}

bool ParameterTransfer::AskStop() {
    if (state_ != tsRunning)
        return false;
    SetState(tsStopAsked);
    pollTimer_.start();
    return true;
}

void ParameterTransfer::OnPoll() {
    ++pollsSent_;
    // Counted so that AnswerStop knows how many poll answers may still arrive ahead of the answer
    // to a resent frame.
    ++pollAnswersDue_;
    SendRaw(PollFrame());
}

void ParameterTransfer::AnswerStop(bool stop) {
    // Stopped before the state test, because the poll timer may still be running when the transfer
    // ended during the question.
    pollTimer_.stop();
    if (state_ != tsStopAsked)
        return; // the transfer ended while the question was shown
    if (stop) {
        StopTransfer(MessageTable::Infos(kInterrupted));
        return;
    }
    SetState(tsRunning);
    // With two polls unanswered and the frame already answered, the resend waits for both poll
    // answers. Over USB the frame is sent at once.
    if (request_.network == Network::Tcp && (pollAnswersDue_ > 0 || frameAnswerDue_)) {
        // A poll or the frame itself is still unanswered. Sent now, the frame's answer could be
        // preceded by that answer, taken for it, or read with it as one garbled answer: the
        // frame goes out once the link is quiet, or at the latest when the watchdog expires.
        resendHeld_ = true;
        link_.ResetResendCount();
        resendCount_ = 0;
        link_.StartWatchdog();
        return;
    }
    SendFrame(frame_);
}

void ParameterTransfer::ResendWhenQuiet() {
    if (!resendHeld_ || state_ != tsRunning || pollAnswersDue_ > 0 || frameAnswerDue_)
        return;
    // Cleared before sending, otherwise HandleAnswer would take the answer to the new frame for
    // the old one and ignore it.
    resendHeld_ = false;
    SendFrame(frame_);
}

void ParameterTransfer::StopTransfer(const QString& text) {
    steps_.Close();
    // What the records noted before the stop or the error (the users stored up to it) is
    // listed like the notes of a function that ended.
    CollectNotes();
    link_.StopWatchdog();
    resendHeld_ = false;
    // The first stop wins: a later error while the link closes cannot replace its text or start
    // the timer again.
    if (state_ == tsStopping || state_ == tsIdle)
        return;
    if (text != MessageTable::Textes(kTransferDone))
        succeeded_ = false;
    // Only closed here, not deleted: this call may come from a signal of the same USB object.
    // FinishStop deletes it after the delay.
    if (usb_)
        usb_->Close();
    pendingText_ = text;
    endText_ = text;
    SetState(tsStopping);
    disconnectTimer_.start();
}

void ParameterTransfer::ReleaseUsb() {
    if (!usb_)
        return;
    // Signals are cut before closing, so that nothing raised by Close comes back as an answer or
    // an error.
    usb_->disconnect(this);
    usb_->Close();
    delete usb_;
    usb_ = nullptr;
}

void ParameterTransfer::FinishStop() {
    ReleaseUsb();
    // Closed while the state is still tsStopping, so OnDisconnected does not treat it as a lost
    // controller.
    link_.Close();
    const QString text = pendingText_;
    pendingText_.clear();
    current_ = 0;
    functionIndex_ = 0;
    SetState(tsIdle);
    // Emitted last, when the state is idle and the USB object is gone, so a slot may call Start
    // again directly.
    emit Finished(text, succeeded_);
}

} // namespace tess
