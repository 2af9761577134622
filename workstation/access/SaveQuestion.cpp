/*
 * Turns the state of a closing window into save, drop or stay open, putting the question to the
 * user only when DecideClose meets unsaved changes, a sink and a close not made by a button.
 */
#include "workstation/access/SaveQuestion.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"

namespace tess {

namespace {
constexpr int kTextSaveQuestion = 27;
} // namespace

SaveAnswer AskToSave(MessageSink& messages) {
    switch (
        messages.Question(MessageTable::Textes(kTextSaveQuestion), MessageButtons::YesNoCancel)) {
    case MessageAnswer::Yes:
    case MessageAnswer::Ok:
        return SaveAnswer::Save;
    case MessageAnswer::No:
        return SaveAnswer::Drop;
    case MessageAnswer::Cancel:
        break;
    }
    // Cancel and an answer without a case end here, so neither saves nor drops the changes.
    return SaveAnswer::StayOpen;
}

SaveAnswer DecideClose(CloseRequest request, SaveAnswer otherwise, bool closedByButton,
                       bool modified, MessageSink* messages) {
    if (!closedByButton && modified && messages)
        return AskToSave(*messages);
    switch (request) {
    case CloseRequest::Save:
        return SaveAnswer::Save;
    case CloseRequest::Drop:
        return SaveAnswer::Drop;
    case CloseRequest::None:
        break;
    }
    return otherwise;
}

} // namespace tess
