/*
 * Sends command frames through a controller dispatcher and turns its progress into one status
 * line. LoadTargets fills the slots that a later Send works through. Between controllers the
 * dispatcher sends this object a next-controller message, and event() answers it by opening the
 * next connection. Status lines meet in ShowLine, which keeps the latest one and emits it. The end
 * of a dispatch reaches the embedding window, or leaves as DispatchEnded when there is none.
 */
#include "common/commands/CommandFrameEngine.h"

#include "common/commands/TCommandTargets.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"

namespace tess {

const QStringList& CommandFrameEngine::Texts() {
    // The order must stay that of the Text enum, which indexes this list. The empty entry holds
    // index 8: without it, txtDialogueError (9) would show "erreur commande".
    static const QStringList texts = {
        QStringLiteral("BD erreur centrales"),
        QStringLiteral("BD erreur identifications"),
        QStringLiteral("BD erreur Connexion"),
        QStringLiteral("attente connexion. Patienter"),
        QStringLiteral("envoi identification"),
        QString::fromUtf8("envoi paramètres"),
        QString::fromUtf8("erreur équipement"),
        QString::fromUtf8("accès refusé, occupé"),
        QString(),
        QStringLiteral("erreur dialogue"),
        QStringLiteral("erreur commande"),
        QStringLiteral("erreur connexion"),
        QString::fromUtf8("erreur général"),
        QString::fromUtf8("erreur écriture"),
        QString::fromUtf8("erreur réception"),
        QString::fromUtf8("erreur déconnection"),
        QString::fromUtf8("pas de réponse"),
        QStringLiteral("erreur identification"),
    };
    return texts;
}

CommandFrameEngine::Text CommandFrameEngine::TextOf(TDispatchStatus status) {
    switch (status) {
    case TDispatchStatus::Connecting:
        return txtConnecting;
    case TDispatchStatus::LoginSent:
        return txtLoginSent;
    case TDispatchStatus::FrameSent:
        return txtFrameSent;
    case TDispatchStatus::LoginPassword:
        return txtLoginPassword;
    case TDispatchStatus::LoginHardware:
        return txtLoginHardware;
    case TDispatchStatus::LoginBusy:
        return txtLoginBusy;
    // A login failure without a text of its own shares the dialogue error with the unclassified
    // socket failure.
    case TDispatchStatus::LoginOther:
    case TDispatchStatus::SocketOther:
        return txtDialogueError;
    case TDispatchStatus::CommandError:
        return txtCommandError;
    case TDispatchStatus::SocketConnect:
    case TDispatchStatus::SocketAccept:
        return txtConnectError;
    case TDispatchStatus::SocketGeneral:
        return txtGeneralError;
    case TDispatchStatus::SocketSend:
        return txtSendError;
    case TDispatchStatus::SocketReceive:
        return txtReceiveError;
    case TDispatchStatus::SocketDisconnect:
        return txtDisconnectError;
    // Leaves the switch for the return below, which also catches a value outside the listed cases.
    // Having no default label lets a compiler warn about a status added later.
    case TDispatchStatus::NoAnswer:
        break;
    }
    return txtNoAnswer;
}

CommandFrameEngine::CommandFrameEngine(MessageSink& sink, std::function<QSqlDatabase()> database,
                                       QObject* embeddingWindow, QObject* parent)
    : QObject(parent), sink_(sink), database_(std::move(database)) {
    dispatcher_.SetStatusCheckInLogin(true);
    // TextOf gives indices from 3 to 17 only, so at() stays within the 18 texts.
    dispatcher_.SetStatusTexts([](TDispatchStatus status) { return Texts().at(TextOf(status)); });
    SetEmbeddingWindow(embeddingWindow);
    connect(&dispatcher_, &TControllerDispatcher::StatusChanged, this,
            &CommandFrameEngine::ShowLine);
    connect(&dispatcher_, &TControllerDispatcher::ConnectionStarted, this,
            &CommandFrameEngine::ConnectionStarted);
    connect(&dispatcher_, &TControllerDispatcher::DispatchOver, this,
            &CommandFrameEngine::DispatchOver);
    connect(&dispatcher_, &TControllerDispatcher::DispatchEnded, this,
            &CommandFrameEngine::DispatchEnded);
}

CommandFrameEngine::~CommandFrameEngine() {
    // The dispatcher is a member, destroyed after this body has run. Cutting its connections first
    // keeps a signal raised during its destruction from reaching an engine already partly
    // destroyed.
    dispatcher_.disconnect(this);
}

void CommandFrameEngine::SetEmbeddingWindow(QObject* window) {
    // The next controller comes back here; the end goes to the embedding window alone (without
    // one, the dispatcher takes it and the engine relays DispatchEnded).
    dispatcher_.SetMessageTargets(this, WM_NEXT_CONTROLLER_COMMAND, window,
                                  WM_COMMAND_DISPATCH_DONE);
}

void CommandFrameEngine::LoadTargets() {
    const QStringList& texts = Texts();
    // The texts go in the order centrales, connexion, identification, so their indices run 0, 2, 1
    // and not in list order.
    dispatcher_.LoadTargets(database_(), sink_, texts.at(txtReadCentralesFailed),
                            texts.at(txtReadConnexionFailed),
                            texts.at(txtReadIdentificationFailed));
}

bool CommandFrameEngine::IsLinkEnabled() {
    return dispatcher_.IsLinkEnabled(database_(), sink_, Texts().at(txtReadConnexionFailed));
}

bool CommandFrameEngine::Send(const QByteArray& frame, int loginMode, int controller) {
    return dispatcher_.Send(frame, loginMode, controller);
}

int CommandFrameEngine::FirstTarget() const {
    return TCommandTargets::FirstTarget(dispatcher_.Slots());
}

void CommandFrameEngine::ShowControllerStatus(const QString& text, TStatusColour colour) {
    dispatcher_.ShowStatus(text, colour);
}

void CommandFrameEngine::ShowStatus(const QString& text, TStatusColour colour) {
    ShowLine(text, colour);
}

void CommandFrameEngine::ShowLine(const QString& line, TStatusColour colour) {
    // Line and colour are stored before the signal, so a slot that calls StatusLine() or
    // StatusColour() reads the new values.
    statusLine_ = line;
    statusColour_ = colour;
    emit StatusChanged(line, colour);
}

bool CommandFrameEngine::event(QEvent* event) {
    // Returning true marks the message as handled. Other events must still reach QObject::event,
    // which serves timers, queued calls and deferred deletion.
    if (WindowMessageEvent::MessageOf(event) == WM_NEXT_CONTROLLER_COMMAND) {
        dispatcher_.ConnectCurrent();
        return true;
    }
    return QObject::event(event);
}

} // namespace tess
