#pragma once

#include "gateway/server/SupervisionCommandFrame.h"
#include "gateway/server/TFrameExploitation.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace tess {

class MessageSink;

// One supervision command, reader or crisis mode, as its command form runs it, without a
// screen: the construction reads the reader, the operator, the stored key and the targets
// through the gateway's frame; Validate sends the controller command; the end of the dispatch
// (WM_COMMAND_DISPATCH_DONE, posted to this object alone) checks the acknowledgement and, on
// success, renews the key and writes the journal row. CloseRequested asks the form to close.
class SupervisionCommand : public QObject {
    Q_OBJECT
public:
    struct Context {
        QString dataFolder; // holds Tessaline.ini
        MessageSink* messages = nullptr;
        bool messagesOn = true; // SupervMesg other than "0"
        // The form closes at the end of a command whatever its outcome (boxes off, or no
        // screen on which a person could close it).
        bool closeAtEnd = false;
        int watchdogIntervalMs = TControllerDispatcher::WatchdogIntervalMs;
    };

    // The journal codes of the reader actions 1 to 6 and of the crisis actions 0 and 1.
    static constexpr int JournalCrisisOn = 86;
    static constexpr int JournalCrisisOff = 108;

    SupervisionCommand(const SupervisionCommandFrame& frame, const Context& context,
                       QObject* parent = nullptr);
    ~SupervisionCommand() override;

    bool IsReaderCommand() const {
        return frame_.objectClass == SupervisionCommandFrame::ReaderClass;
    }
    // The key read when everything the command needs was found; empty otherwise.
    const QString& StoredKey() const { return storedKey_; }
    // The form is shown only for a command whose stored key is the one received.
    bool Accepts(const QString& receivedKey) const;
    bool Confirmation() const { return frame_.confirmation; }
    const QString& ReaderLabel() const { return readerLabel_; }

    // The controller command of an action and its journal code; 0 and an empty command for an
    // action outside the table, which is never sent.
    static int BuildReaderCommand(int action, int reader, QByteArray& command);
    static int BuildCrisisCommand(int action, QByteArray& command);
    // The controller of a reader number.
    static int ReaderController(int reader);

    // Sends the command (the form's "Valider la commande").
    void Validate();
    bool IsWaiting() const { return waiting_; }
    bool IsValidated() const { return validated_; }

    gateway::TFrameExploitation& Frame() { return frameExploitation_; }

signals:
    void CloseRequested();

protected:
    bool event(QEvent* event) override;

private:
    void ReadReaderCommand();
    void ReadCrisisCommand();
    void ReadKeyAndTargets();
    void CommandDone();

    SupervisionCommandFrame frame_;
    Context context_;
    gateway::TFrameExploitation frameExploitation_;
    QString storedKey_;
    QString readerLabel_;
    int journalCode_ = 0;
    bool waiting_ = false;
    bool validated_ = false;
};

} // namespace tess
