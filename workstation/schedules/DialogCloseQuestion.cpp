/*
 * Decides what closing a small dialog returns, putting the save question only when the result is
 * Rejected, something changed and there is a sink to ask through.
 */
#include "workstation/schedules/DialogCloseQuestion.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"

#include <QDialog>

namespace tess {

namespace {
constexpr int kTextSaveQuestion = 27;
} // namespace

std::optional<int> CloseBoxResult(MessageSink* messages, bool changed, int result) {
    if (result != QDialog::Rejected || !changed || !messages)
        return result;
    switch (
        messages->Question(MessageTable::Textes(kTextSaveQuestion), MessageButtons::YesNoCancel)) {
    case MessageAnswer::Cancel:
        return std::nullopt;
    case MessageAnswer::Yes:
    // Ok counts as Yes, so either answer saves.
    case MessageAnswer::Ok:
        return QDialog::Accepted;
    case MessageAnswer::No:
        break;
    }
    return QDialog::Rejected;
}

} // namespace tess
