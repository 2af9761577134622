#pragma once

#include "common/dispatch/TControllerDispatcher.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace tess {

class MessageSink;

// The engine of the command frame `TFrameExploitation`: the controller dispatcher of the live
// update, configured rather than copied. What the frame sets differently:
// - the status check 07 15 travels inside the login ('C'), whose first answer is the check's;
// - its own status texts (the frame's hidden list, indices 0 to 17);
// - the next-controller step (WM_USER + 3) comes back to this engine, and the end of every
//   dispatch (WM_USER + 4) goes to the window that embeds the frame, and to it alone: each
//   embedding window evaluates only its own frame's slots;
// - no busy flag and no batch: one frame, to one controller or to every target.
// A Send while a dispatch runs is refused (it would wipe the queue and answers under way).
class CommandFrameEngine : public QObject {
    Q_OBJECT
public:
    // The texts of the frame's hidden list, by index.
    enum Text {
        txtReadCentralesFailed = 0,
        txtReadIdentificationFailed = 1,
        txtReadConnexionFailed = 2,
        txtConnecting = 3,
        txtLoginSent = 4,
        txtFrameSent = 5,
        txtLoginHardware = 6,
        txtLoginBusy = 7,
        txtUnused = 8,
        txtDialogueError = 9,
        txtCommandError = 10,
        txtConnectError = 11,
        txtGeneralError = 12,
        txtSendError = 13,
        txtReceiveError = 14,
        txtDisconnectError = 15,
        txtNoAnswer = 16,
        txtLoginPassword = 17,
    };

    // The 18 texts (8 is empty).
    static const QStringList& Texts();
    // The text index of a step or failure of the dispatch.
    static Text TextOf(TDispatchStatus status);

    // `database` gives the site database's second connection (`dmSite.IBDatabase1`) at every
    // read, so that a site opened later is the one read. `embeddingWindow` receives the end
    // message of every dispatch; without one the engine emits DispatchEnded instead.
    CommandFrameEngine(MessageSink& sink, std::function<QSqlDatabase()> database,
                       QObject* embeddingWindow = nullptr, QObject* parent = nullptr);
    ~CommandFrameEngine() override;

    void SetEmbeddingWindow(QObject* window);
    // The connection the frame reads through; the command windows run their own statements on it.
    QSqlDatabase Database() const { return database_(); }

    // Rebuilds the targets from CENTRALES, CONNEXION and IDENTIFICATION; each failed read shows
    // text 0, 2 or 1 in a message box and leaves what was read.
    void LoadTargets();
    // DEMARRAGE is "O" and one of the ten letters of CENT_TCP_IP is "O"; a failed read shows
    // text 2 and gives false.
    bool IsLinkEnabled();
    // One frame for controller 1 to 10, or for every target with 0. False, and nothing changed,
    // while a dispatch runs or for another controller number.
    bool Send(const QByteArray& frame, int loginMode, int controller);
    bool IsDispatching() const { return dispatcher_.IsDispatching(); }
    bool AllAcknowledged() const { return dispatcher_.AllAcknowledged(); }
    // The lowest target controller, 0 when none.
    int FirstTarget() const;

    // The status line: the current controller's label, ", " and the text.
    void ShowControllerStatus(const QString& text, TStatusColour colour);
    // The text alone: the embedding window's own result once the dispatch is over.
    void ShowStatus(const QString& text, TStatusColour colour);
    const QString& StatusLine() const { return statusLine_; }
    TStatusColour StatusColour() const { return statusColour_; }

    const TControllerSlot& Slot(int controller) const { return dispatcher_.Slot(controller); }
    const std::array<TControllerSlot, MaxControllers>& Slots() const { return dispatcher_.Slots(); }
    TControllerDispatcher& Dispatcher() { return dispatcher_; }
    const TControllerDispatcher& Dispatcher() const { return dispatcher_; }

signals:
    void StatusChanged(const QString& line, tess::TStatusColour colour);
    // A connection to a controller is being opened: the busy indicator runs from here...
    void ConnectionStarted(int controller);
    // ...to the end of the dispatch.
    void DispatchOver();
    // The end message, when no embedding window takes it.
    void DispatchEnded();

protected:
    bool event(QEvent* event) override;

private:
    void ShowLine(const QString& line, TStatusColour colour);

    MessageSink& sink_;
    std::function<QSqlDatabase()> database_;
    TControllerDispatcher dispatcher_;
    QString statusLine_;
    TStatusColour statusColour_ = TStatusColour::WindowText;
};

} // namespace tess
