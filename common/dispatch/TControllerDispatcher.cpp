/*
 * Sends queued frames to the controllers one after another over a single link. BeginDispatch,
 * QueueFrame and StartDispatch run in that order, or together through Send. For each pending slot
 * the link connects, the login goes out, then the frame, and the answer is stored before the
 * connection closes; the disconnection posts a message that opens the next connection or ends the
 * dispatch. The fields current_, socketMark_, frameSent_ and commandInLogin_ hold the position in
 * this sequence, and dispatching_ makes late link events harmless. A failure ends the whole
 * dispatch, leaving later controllers unserved.
 */
#include "common/dispatch/TControllerDispatcher.h"

#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/TextTranslation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace tess {

namespace {

// The first byte of the status check, and its object class: the command frame sends it inside
// the login so that a controller answers it without a second frame.
constexpr char kQueryOperation = 0x07;
constexpr char kStatusCheckClass = 0x15;

bool InRange(int controller) {
    return controller >= 1 && controller <= MaxControllers;
}

} // namespace

TControllerDispatcher::TControllerDispatcher(QObject* parent)
    : QObject(parent), texts_(&TControllerDispatcher::LiveUpdateText),
      nextMessage_(WM_NEXT_CONTROLLER_UPDATE), doneMessage_(WM_UPDATE_DISPATCH_DONE) {
    link_.SetWatchdogInterval(WatchdogIntervalMs);
    connect(&link_, &TControllerLink::Connected, this, &TControllerDispatcher::SendLogin);
    connect(&link_, &TControllerLink::AnswerReceived, this, &TControllerDispatcher::HandleAnswer);
    connect(&link_, &TControllerLink::Disconnected, this, &TControllerDispatcher::OnDisconnected);
    connect(&link_, &TControllerLink::SocketError, this, &TControllerDispatcher::SocketError);
    connect(&link_, &TControllerLink::WatchdogExpired, this, &TControllerDispatcher::OnWatchdog);
}

TControllerDispatcher::~TControllerDispatcher() {
    // The link closes its socket as it goes; nothing of that may come back to us.
    link_.disconnect(this);
}

// A null receiver stands for the dispatcher itself, whose event() then acts on the message. With a
// receiver of its own, the host gets the next-controller message instead, and the following
// connection waits until ConnectCurrent is reached from there.
void TControllerDispatcher::SetMessageTargets(QObject* nextReceiver, int nextMessage,
                                              QObject* doneReceiver, int doneMessage) {
    nextReceiver_ = nextReceiver;
    nextMessage_ = nextMessage;
    doneReceiver_ = doneReceiver;
    doneMessage_ = doneMessage;
}

void TControllerDispatcher::SetStatusTexts(std::function<QString(TDispatchStatus)> texts) {
    // An empty function is replaced by the default, since calling an empty std::function in
    // ShowStatus would throw.
    texts_ = texts ? std::move(texts) : &TControllerDispatcher::LiveUpdateText;
}

QString TControllerDispatcher::LiveUpdateText(TDispatchStatus status) {
    constexpr TLinkTextSet set = TLinkTextSet::Dispatcher;
    switch (status) {
    case TDispatchStatus::Connecting:
        return QStringLiteral("attente connexion. Patienter");
    case TDispatchStatus::LoginSent:
        return QStringLiteral("envoi identification");
    case TDispatchStatus::FrameSent:
        return QString::fromUtf8("envoi paramètres");
    case TDispatchStatus::LoginPassword:
        return TControllerLink::AnswerText(TAnswerWord::Password, set);
    case TDispatchStatus::LoginHardware:
        return TControllerLink::AnswerText(TAnswerWord::Hardware, set);
    case TDispatchStatus::LoginBusy:
        return TControllerLink::AnswerText(TAnswerWord::Busy, set);
    case TDispatchStatus::LoginOther:
        return TControllerLink::AnswerText(TAnswerWord::Other, set);
    case TDispatchStatus::CommandError:
        return TControllerLink::AnswerText(TAnswerWord::Error, set);
    case TDispatchStatus::SocketGeneral:
        return TControllerLink::ErrorText(TSocketErrorKind::General, set);
    case TDispatchStatus::SocketSend:
        return TControllerLink::ErrorText(TSocketErrorKind::Send, set);
    case TDispatchStatus::SocketReceive:
        return TControllerLink::ErrorText(TSocketErrorKind::Receive, set);
    case TDispatchStatus::SocketConnect:
        return TControllerLink::ErrorText(TSocketErrorKind::Connect, set);
    case TDispatchStatus::SocketDisconnect:
        return TControllerLink::ErrorText(TSocketErrorKind::Disconnect, set);
    case TDispatchStatus::SocketAccept:
        return TControllerLink::ErrorText(TSocketErrorKind::Accept, set);
    case TDispatchStatus::SocketOther:
        return TControllerLink::ErrorText(TSocketErrorKind::Lookup, set);
    case TDispatchStatus::NoAnswer:
        return QStringLiteral(" pas de réponse");
    }
    return QString();
}

bool TControllerDispatcher::IsLinkEnabled(QSqlDatabase db, bool& readOk) {
    // False when no transaction could be begun, for instance because the caller already has one
    // open; the rollback below is then skipped so that it does not undo the caller's work.
    const bool ownTransaction = db.transaction();
    bool enabled = false;
    {
        // The query lives in its own block so that it is destroyed, and its result released,
        // before the rollback.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        readOk = query.exec(QStringLiteral("SELECT DEMARRAGE, CENT_TCP_IP FROM CONNEXION"));
        // Only the first row counts. An empty table leaves the link disabled with readOk true, so
        // the caller can tell it from a failed read.
        if (readOk && query.next()) {
            const QString demarrage = query.value(0).toString();
            const QString letters = query.value(1).toString().left(MaxControllers);
            // Both conditions are needed: DEMARRAGE begins with 'O', and at least one of the first
            // MaxControllers letters is 'O'.
            enabled = demarrage.startsWith(QLatin1Char('O')) && letters.contains(QLatin1Char('O'));
        } else if (query.lastError().isValid()) {
            // A fetch that failed is no missing row.
            readOk = false;
        }
    }
    // A read keeps nothing: rolled back, it cannot be left open by a refused commit.
    if (ownTransaction)
        db.rollback();
    return enabled;
}

ControllerIdentityRows::LoadResult TControllerDispatcher::LoadTargets(QSqlDatabase db) {
    TControllerIdentities identities;
    const auto result = ControllerIdentityRows::LoadTargets(db, identities);
    // Applied whatever the reads reported, so a failed load also replaces the identities and
    // target flags of the previous one.
    SetTargets(identities);
    return result;
}

bool TControllerDispatcher::IsLinkEnabled(QSqlDatabase db, MessageSink& sink,
                                          const QString& connexionFailed) {
    bool readOk = false;
    const bool enabled = IsLinkEnabled(db, readOk);
    // A failed read returns false like a disabled link; only the message tells them apart.
    if (!readOk) {
        sink.Information(connexionFailed);
        return false;
    }
    return enabled;
}

void TControllerDispatcher::LoadTargets(QSqlDatabase db, MessageSink& sink,
                                        const QString& centralesFailed,
                                        const QString& connexionFailed,
                                        const QString& identificationFailed) {
    const auto result = LoadTargets(db);
    // In the order of the reads; each failure leaves the next read to run.
    if (!result.centralesOk)
        sink.Information(centralesFailed);
    if (!result.connexionOk)
        sink.Information(connexionFailed);
    if (!result.identificationOk)
        sink.Information(identificationFailed);
}

void TControllerDispatcher::SetTargets(const TControllerIdentities& identities) {
    // Only the target flags change here. Frames already queued stay pending, and NextTarget
    // follows pending, so new targets count from the next QueueFrame to all.
    id_cent_ = identities;
    for (int i = 0; i < MaxControllers; ++i)
        slots_[static_cast<std::size_t>(i)].target = id_cent_[static_cast<std::size_t>(i)].present;
}

bool TControllerDispatcher::BeginDispatch() {
    // Clearing the queue of a dispatch under way would lose the frames and answers it serves.
    if (dispatching_)
        return false;
    // Zero lies before the first controller, so the first NextTarget begins its search at 1.
    current_ = 0;
    for (auto& slot : slots_)
        slot.ClearQueue();
    return true;
}

bool TControllerDispatcher::QueueFrame(const QByteArray& frame, int loginMode, int controller) {
    // A controller named explicitly gets the frame even when its target flag is off. The call may
    // be repeated before StartDispatch to give controllers different frames.
    if (InRange(controller)) {
        slots_[static_cast<std::size_t>(controller - 1)].Queue(frame, loginMode);
        return true;
    }
    // 0 means all targets; a negative number or one above MaxControllers is refused. With 0 the
    // result is true even if no slot is a target.
    if (controller != 0)
        return false;
    for (auto& slot : slots_) {
        if (slot.target)
            slot.Queue(frame, loginMode);
    }
    return true;
}

void TControllerDispatcher::StartDispatch() {
    // Must be set before ConnectCurrent, which does nothing outside a dispatch.
    dispatching_ = true;
    socketMark_ = MarkDispatchOver;
    link_.ResetResendCount();
    if (NextTarget())
        ConnectCurrent();
    // Once for the whole dispatch: moving to the next controller does not restart it, so a
    // dispatch with no target at all ends at its first expiry.
    link_.StartWatchdog();
}

bool TControllerDispatcher::Send(const QByteArray& frame, int loginMode, int controller) {
    if (!BeginDispatch())
        return false;
    // A refused controller number returns after the queue was cleared: the earlier answers are
    // gone, no dispatch starts and no end message follows.
    if (!QueueFrame(frame, loginMode, controller))
        return false;
    StartDispatch();
    return true;
}

bool TControllerDispatcher::NextTarget() {
    // The search only moves forward, so a controller is served at most once per dispatch.
    for (int n = current_ + 1; n <= MaxControllers; ++n) {
        if (slots_[static_cast<std::size_t>(n - 1)].pending) {
            current_ = n;
            return true;
        }
    }
    // With 2 and 5 pending, current_ goes 0, 2, 5 and then 6. The cap keeps it one past the last
    // controller at most, which InRange turns down.
    current_ = std::min(current_ + 1, MaxControllers + 1);
    return false;
}

void TControllerDispatcher::ConnectCurrent() {
    // Drops a next-controller message that arrives after the dispatch has ended.
    if (!dispatching_ || !InRange(current_))
        return;
    ShowStatus(TDispatchStatus::Connecting, TStatusColour::Green);
    // While this mark stands, a disconnection ends the dispatch. StoreAnswer replaces it once the
    // answer is in, so a connection lost halfway is not taken for a finished controller.
    socketMark_ = MarkServing;
    frameSent_ = false;
    commandInLogin_ = false;
    // The count starts again for each controller, which gives each its own single resend in
    // OnWatchdog.
    link_.ResetResendCount();
    emit ConnectionStarted(current_);
    const TControllerIdentity& identity = id_cent_[static_cast<std::size_t>(current_ - 1)];
    link_.Open(identity.ADRESSE_IP, identity.PORT);
}

bool TControllerDispatcher::AllAcknowledged() const {
    // Without a pending slot the result is false, so a dispatch that reached nobody does not pass
    // for a success. With 2 and 5 pending and only 2 acknowledged it is false as well.
    bool anyPending = false;
    for (const auto& slot : slots_) {
        if (!slot.pending)
            continue;
        anyPending = true;
        if (!slot.answered || slot.AnswerText() != "ACK")
            return false;
    }
    return anyPending;
}

const TControllerSlot& TControllerDispatcher::Slot(int controller) const {
    // Controllers count from 1; at() throws for 0 or for a number above MaxControllers.
    return slots_.at(static_cast<std::size_t>(controller - 1));
}

void TControllerDispatcher::ShowStatus(const QString& text, TStatusColour colour) {
    // Once the queue is done, current is one past the last controller served: that may be
    // no controller of the dispatch, or none at all after controller 10, so only a controller
    // with a queued frame is named.
    const bool serving =
        InRange(current_) && slots_[static_cast<std::size_t>(current_ - 1)].pending;
    statusLine_ = serving ? id_cent_[static_cast<std::size_t>(current_ - 1)].REGL_LIBELLE +
                                QStringLiteral(", ") + text
                          : text;
    statusColour_ = colour;
    emit StatusChanged(statusLine_, colour);
}

void TControllerDispatcher::ShowStatus(TDispatchStatus status, TStatusColour colour) {
    // The hosts word their steps in French; a Spanish program shows them in Spanish.
    ShowStatus(TextTranslation::Localised(texts_(status)), colour);
}

TControllerSlot& TControllerDispatcher::CurrentSlot() {
    // Once the queue is exhausted current_ can be past the last slot, where at() throws, so the
    // callers test InRange first.
    return slots_.at(static_cast<std::size_t>(current_ - 1));
}

void TControllerDispatcher::SendLogin() {
    if (!dispatching_ || !InRange(current_))
        return;
    const TControllerSlot& slot = CurrentSlot();
    const TControllerIdentity& identity = id_cent_[static_cast<std::size_t>(current_ - 1)];
    TLoginVariant variant = lvPlain;
    // The length is tested first because a shorter slot does not hold both bytes. Only a queued
    // status check, with statusCheckInLogin_ set, takes this path.
    if (statusCheckInLogin_ && slot.length >= 2 && slot.data[0] == kQueryOperation &&
        slot.data[1] == kStatusCheckClass) {
        variant = lvWithCommand;
        // Makes HandleAnswer store the first reply as the command's answer instead of waiting for
        // a login reply and sending the frame again.
        commandInLogin_ = true;
    }
    // One link serves the controllers in turn, so the key is prepared anew from this controller's
    // own ENCRYPT value before its login is built.
    link_.PrepareCipherKey(identity.ENCRYPT);
    // Only the low byte of the stored mode is used: 0x0102 would be taken as 0x02.
    link_.BuildLoginFrame(identity, current_, static_cast<TLoginMode>(slot.loginMode & 0xFF),
                          variant);
    link_.SendFrame();
    ShowStatus(TDispatchStatus::LoginSent, TStatusColour::Green);
}

void TControllerDispatcher::HandleAnswer(const QByteArray& answer, int length) {
    if (!dispatching_ || !InRange(current_))
        return;
    // Kept for every answer, including the poll acknowledgement and the error word that never
    // reach a slot.
    lastAnswer_ = answer.left(length);
    switch (TControllerLink::ClassifyAnswer(answer)) {
    case TAnswerWord::AckPollIp:
        // This word answers neither the login nor the frame, so nothing advances: the connection
        // stays open and the watchdog keeps running.
        return;
    case TAnswerWord::Error:
        // The socket mark is still "serving": the end of the connection ends the dispatch.
        ShowStatus(TDispatchStatus::CommandError, TStatusColour::Red);
        link_.Close();
        return;
    default:
        break;
    }
    // The same bytes mean different things by stage. Before the frame is out they accept or refuse
    // the login; afterwards, or when the command travelled in the login, they go to the slot
    // unjudged, so a refusal word is then stored as answer text.
    if (frameSent_ || commandInLogin_)
        StoreAnswer(answer, length);
    else
        HandleLoginAnswer(answer);
}

void TControllerDispatcher::HandleLoginAnswer(const QByteArray& answer) {
    // An answer that is neither an acceptance nor a known refusal is reported as LoginOther.
    TDispatchStatus refusal = TDispatchStatus::LoginOther;
    switch (TControllerLink::ClassifyAnswer(answer)) {
    case TAnswerWord::Login:
        SendQueuedFrame();
        return;
    case TAnswerWord::Password:
        refusal = TDispatchStatus::LoginPassword;
        break;
    case TAnswerWord::Hardware:
        refusal = TDispatchStatus::LoginHardware;
        break;
    case TAnswerWord::Busy:
        refusal = TDispatchStatus::LoginBusy;
        break;
    default:
        break;
    }
    ShowStatus(refusal, TStatusColour::Red);
    // The mark is still MarkServing, so the disconnection that follows ends the dispatch and the
    // remaining controllers are not tried.
    link_.Close();
}

void TControllerDispatcher::SendQueuedFrame() {
    // From here on an answer belongs to the frame, and OnWatchdog may send it once more by calling
    // this method again.
    frameSent_ = true;
    link_.SendEncrypted(CurrentSlot().Bytes());
    ShowStatus(TDispatchStatus::FrameSent, TStatusColour::Green);
}

void TControllerDispatcher::StoreAnswer(const QByteArray& answer, int length) {
    // Must come before NextTarget: that call moves current_, and the answer would land in another
    // controller's slot.
    CurrentSlot().StoreAnswer(answer, length);
    if (NextTarget()) {
        // Tells OnDisconnected what the coming close means; it has to be set before Close, which
        // may report the disconnection.
        socketMark_ = MarkNextController;
        // The next controller is not logged in yet: an expiry before its frame goes out fails.
        frameSent_ = false;
        commandInLogin_ = false;
    } else {
        socketMark_ = MarkDispatchOver;
    }
    // The next connection is not opened here: the link is reused, so it waits until OnDisconnected
    // has posted the next-controller message.
    link_.Close();
}

void TControllerDispatcher::OnDisconnected() {
    if (!dispatching_)
        return;
    // The watchdog is left running on this path, so its current period also covers the connection
    // to the next controller.
    if (socketMark_ == MarkNextController) {
        PostNextController();
        return;
    }
    link_.StopWatchdog();
    PostDispatchDone();
}

void TControllerDispatcher::SocketError(TSocketErrorKind kind) {
    if (!dispatching_)
        return;
    static const struct {
        TSocketErrorKind kind;
        TDispatchStatus status;
    } statuses[] = {
        {TSocketErrorKind::General, TDispatchStatus::SocketGeneral},
        {TSocketErrorKind::Send, TDispatchStatus::SocketSend},
        {TSocketErrorKind::Receive, TDispatchStatus::SocketReceive},
        {TSocketErrorKind::Connect, TDispatchStatus::SocketConnect},
        {TSocketErrorKind::Disconnect, TDispatchStatus::SocketDisconnect},
        {TSocketErrorKind::Accept, TDispatchStatus::SocketAccept},
        {TSocketErrorKind::Lookup, TDispatchStatus::SocketOther},
    };
    // Used for a kind that the table does not list; Lookup shares this text.
    TDispatchStatus status = TDispatchStatus::SocketOther;
    for (const auto& entry : statuses) {
        if (entry.kind == kind)
            status = entry.status;
    }
    // Stopped before the failure is shown, so that an expiry while the socket closes does not
    // replace the socket error with "no answer".
    link_.StopWatchdog();
    Fail(status);
}

void TControllerDispatcher::OnWatchdog(int resendCount) {
    if (!dispatching_)
        return;
    // Once per controller, a frame already sent goes out again; a login or a connection that
    // gets no answer is never retried.
    if (frameSent_ && resendCount == 1 && InRange(current_)) {
        SendQueuedFrame();
        // Started again to time the answer to the repeated frame; at the next expiry the count is
        // no longer 1 and the dispatch fails.
        link_.StartWatchdog();
        return;
    }
    Fail(TDispatchStatus::NoAnswer);
}

void TControllerDispatcher::Fail(TDispatchStatus status) {
    ShowStatus(status, TStatusColour::Red);
    // A failure ends the dispatch even if it met the queue between two controllers.
    socketMark_ = MarkServing;
    // An open link reports its closing, and OnDisconnected then posts the end. A link that is not
    // open, after a failed connection for instance, has no disconnection to report, so the end is
    // posted directly.
    if (link_.IsOpen())
        link_.Close();
    else
        PostDispatchDone();
}

void TControllerDispatcher::PostNextController() {
    // Posted rather than called, so the link has finished handling its disconnection before it is
    // opened again.
    PostWindowMessage(nextReceiver_ ? nextReceiver_.data() : this, nextMessage_);
}

void TControllerDispatcher::PostDispatchDone() {
    // One end message per dispatch, however many ways the connection reported its end.
    if (!dispatching_)
        return;
    // Cleared before anything is announced: a handler of DispatchOver can then begin a new
    // dispatch, and link events still to come are dropped by the tests at the head of their
    // handlers.
    dispatching_ = false;
    socketMark_ = MarkDispatchOver;
    link_.StopWatchdog();
    // This signal goes out at once, whereas DispatchEnded waits for the posted message to come
    // back through event().
    emit DispatchOver();
    PostWindowMessage(doneReceiver_ ? doneReceiver_.data() : this, doneMessage_);
}

bool TControllerDispatcher::event(QEvent* event) {
    const int message = WindowMessageEvent::MessageOf(event);
    // The test against 0 keeps a message number configured as 0 from matching other events. If
    // both numbers were equal, this branch would win and DispatchEnded would not be emitted.
    if (message != 0 && message == nextMessage_) {
        ConnectCurrent();
        return true;
    }
    // Reached when the end message is posted to this object; with a separate done receiver, that
    // receiver gets it and DispatchEnded stays silent.
    if (message != 0 && message == doneMessage_) {
        emit DispatchEnded();
        return true;
    }
    return QObject::event(event);
}

} // namespace tess
