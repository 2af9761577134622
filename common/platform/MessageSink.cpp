/*
 * Keeps messages of every kind in one list, in the order they come, and answers questions from a
 * separate queue, so an answer must be scripted before the question that takes it.
 */
#include "common/platform/MessageSink.h"

namespace tess {

void RecordingMessageSink::Information(const QString& text) {
    messages_.push_back({MessageKind::Information, text});
}

void RecordingMessageSink::Error(const QString& text) {
    messages_.push_back({MessageKind::Error, text});
}

void RecordingMessageSink::Warning(const QString& text) {
    messages_.push_back({MessageKind::Warning, text});
}

MessageAnswer DefaultAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        break;
    }
    // YesNo leaves the switch to end here, as would a value outside the enumeration.
    return MessageAnswer::No;
}

MessageAnswer RecordingMessageSink::Question(const QString& text, MessageButtons buttons) {
    messages_.push_back({MessageKind::Question, text, buttons});
    // A scripted answer is returned whatever buttons are offered: a Yes queued before an OkCancel
    // question comes back as Yes.
    if (!answers_.empty()) {
        const MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return DefaultAnswer(buttons);
}

QStringList RecordingMessageSink::Texts() const {
    QStringList texts;
    for (const Message& m : messages_)
        texts << m.text;
    return texts;
}

} // namespace tess
