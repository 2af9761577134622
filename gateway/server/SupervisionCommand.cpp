/*
 * Runs one supervision command from its received frame to its journal row. The constructor does
 * the lookups and leaves storedKey_ filled only when they all succeed; that key then gates both
 * Accepts and Validate. Validate builds and sends the controller command, and the outcome comes
 * back as a posted event, so an event loop must run before CommandDone can check the answers.
 * waiting_ covers the time between the sending and that event.
 */
#include "gateway/server/SupervisionCommand.h"

#include "common/CommandKey.h"
#include "common/commands/TCommandAnswer.h"
#include "common/commands/TCommandFrame.h"
#include "common/commands/TCommandTargets.h"
#include "common/link/TControllerIdentity.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/StringResources.h"

namespace tess {

namespace {

constexpr int CommandDoneText = 313;
constexpr int AcknowledgeFailedText = 314;
constexpr int GatewayLoginMode = 0;

struct ReaderAction {
    TCommandFrame::TReaderAction action;
    int journalCode;
};
// Actions 1 to 6 of a supervision client, with the workstation's journal codes (French
// numbers, no language offset).
const ReaderAction ReaderActions[] = {
    {TCommandFrame::TReaderAction::Open, 87},     {TCommandFrame::TReaderAction::Validate, 101},
    {TCommandFrame::TReaderAction::Exclude, 102}, {TCommandFrame::TReaderAction::Controlled, 103},
    {TCommandFrame::TReaderAction::Free, 104},    {TCommandFrame::TReaderAction::Blocked, 105},
};

} // namespace

int SupervisionCommand::BuildReaderCommand(int action, int reader, QByteArray& command) {
    command.clear();
    // Tested before the table is indexed. No row has journal code 0, so 0 can tell the caller that
    // there is no command.
    if (action < 1 || action > 6)
        return 0;
    // The rows stand in action order: action 3 reads row 2, Exclude, with journal code 102. A row
    // moved or inserted would change what clients command.
    const ReaderAction& entry = ReaderActions[action - 1];
    command = TCommandFrame::ReaderCommand(entry.action, reader);
    return entry.journalCode;
}

int SupervisionCommand::BuildCrisisCommand(int action, QByteArray& command) {
    command.clear();
    // Unlike a reader action, 0 is valid here: it turns crisis mode off and returns 108. Callers
    // must therefore test the returned code, not the action.
    if (action != 0 && action != 1)
        return 0;
    command = TCommandFrame::CrisisCommand(action == 1);
    return action == 1 ? JournalCrisisOn : JournalCrisisOff;
}

int SupervisionCommand::ReaderController(int reader) {
    return TCommandFrame::ReaderController(reader);
}

SupervisionCommand::SupervisionCommand(const SupervisionCommandFrame& frame, const Context& context,
                                       QObject* parent)
    : QObject(parent), frame_(frame), context_(context),
      frameExploitation_(context.dataFolder, context.messages, context.messagesOn, this) {
    frameExploitation_.Dispatcher().SetWatchdogInterval(context.watchdogIntervalMs);
    // Any other object class reads nothing, so storedKey_ stays empty and the command can be
    // neither accepted nor sent.
    if (IsReaderCommand())
        ReadReaderCommand();
    else if (frame_.objectClass == SupervisionCommandFrame::CrisisClass)
        ReadCrisisCommand();
}

SupervisionCommand::~SupervisionCommand() = default;

bool SupervisionCommand::Accepts(const QString& receivedKey) const {
    // The empty test comes first because two empty keys would compare equal, and a command whose
    // lookups failed would be accepted.
    return !storedKey_.isEmpty() && storedKey_ == receivedKey;
}

void SupervisionCommand::ReadReaderCommand() {
    // An action outside the table, or a reader beyond the site's ten controllers, is no
    // command: nothing is read, so nothing can be sent, renewed or journalled.
    QByteArray command;
    // The command built here is thrown away: only the returned code matters, as proof that the
    // action exists. Validate builds the command again when it sends.
    if (!frameExploitation_.IsSiteOpen() ||
        BuildReaderCommand(frame_.action, frame_.reader, command) == 0 ||
        ReaderController(frame_.reader) > MaxControllers)
        return;
    QString label;
    if (frameExploitation_.ReadReader(frame_.reader, label) !=
        gateway::TFrameExploitation::ReaderState::Valid)
        return;
    if (!frameExploitation_.LookupOperator(frame_.operatorId))
        return;
    // Kept only once the operator is found too, so a command stopped earlier has no label.
    readerLabel_ = label;
    ReadKeyAndTargets();
}

void SupervisionCommand::ReadCrisisCommand() {
    QByteArray command;
    if (!frameExploitation_.IsSiteOpen() || BuildCrisisCommand(frame_.action, command) == 0)
        return;
    if (frameExploitation_.LookupOperator(frame_.operatorId))
        ReadKeyAndTargets();
}

void SupervisionCommand::ReadKeyAndTargets() {
    storedKey_ = frameExploitation_.ReadCommandKey();
    // A default key that anyone may know takes no command.
    if (!storedKey_.isEmpty() &&
        CommandKey::IsDefault(storedKey_, frameExploitation_.ReadCommandKeyColumnDefault()))
        storedKey_.clear();
    // A missing key and a default key cleared above both end here, before any target is loaded.
    if (storedKey_.isEmpty())
        return;
    waiting_ = false;
    frameExploitation_.LoadTargets();
}

void SupervisionCommand::Validate() {
    if (validated_ || storedKey_.isEmpty())
        return;
    // Set before the sending and never reset, so one object sends at most once, even when Send
    // returns false.
    validated_ = true;
    QByteArray command;
    // A crisis command keeps this value and goes to all the controllers; a reader command replaces
    // it with the reader's own.
    int controller = TCommandTargets::AllTargets;
    if (IsReaderCommand()) {
        journalCode_ = BuildReaderCommand(frame_.action, frame_.reader, command);
        controller = ReaderController(frame_.reader);
    } else {
        journalCode_ = BuildCrisisCommand(frame_.action, command);
    }
    // Raised before Send, so that an end of dispatch handled during the call is not ignored by
    // event. A failed Send lowers it again, and a caller that tests IsWaiting then starts no loop.
    waiting_ = true;
    if (!frameExploitation_.Send(command, GatewayLoginMode, controller))
        waiting_ = false;
}

bool SupervisionCommand::event(QEvent* event) {
    if (WindowMessageEvent::MessageOf(event) == WM_COMMAND_DISPATCH_DONE) {
        // The message is consumed even when nothing is waiting, so a repeated one cannot renew the
        // key or write the journal row twice.
        if (waiting_)
            CommandDone();
        return true;
    }
    return QObject::event(event);
}

void SupervisionCommand::CommandDone() {
    bool acknowledged = false;
    if (IsReaderCommand()) {
        acknowledged = TCommandAnswer(frameExploitation_.Slot(ReaderController(frame_.reader)))
                           .IsAcknowledged();
    } else {
        acknowledged = frameExploitation_.AllAcknowledged();
        if (!acknowledged)
            frameExploitation_.ShowStatus(StringResources::Localised(AcknowledgeFailedText),
                                          TStatusColour::Red);
    }
    waiting_ = false;
    // Only an acknowledged command renews the key and is journalled, under the code Validate kept.
    // After a failure the form stays open unless closeAtEnd is set.
    if (acknowledged) {
        frameExploitation_.ShowStatus(StringResources::Localised(CommandDoneText),
                                      TStatusColour::WindowText);
        frameExploitation_.RenewCommandKey();
        frameExploitation_.WriteJournal(journalCode_, IsReaderCommand() ? readerLabel_ : QString());
        emit CloseRequested();
    } else if (context_.closeAtEnd) {
        emit CloseRequested();
    }
}

} // namespace tess
