#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace tess {

// The buttons a question offers and the answer it got.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };
enum class MessageKind { Information, Error, Warning, Question };

// The answer of a question no one answers: No, or Cancel when offered, or Ok.
MessageAnswer DefaultAnswer(MessageButtons buttons);

// Where every message to the user goes: the workstation shows message boxes, programs without
// windows log, tests record the exact texts and script the answers.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Information(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    virtual void Warning(const QString& text) = 0;
    virtual MessageAnswer Question(const QString& text, MessageButtons buttons) = 0;
};

// Records every message; questions take their answers from a script, in order, and answer the
// default (No, or Cancel when offered, or Ok) once the script is used up.
class RecordingMessageSink : public MessageSink {
public:
    struct Message {
        MessageKind kind;
        QString text;
        MessageButtons buttons = MessageButtons::Ok;
    };

    void Information(const QString& text) override;
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    MessageAnswer Question(const QString& text, MessageButtons buttons) override;

    void ScriptAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    const std::vector<Message>& Messages() const { return messages_; }
    QStringList Texts() const;
    void Clear() { messages_.clear(); }

private:
    std::vector<Message> messages_;
    std::deque<MessageAnswer> answers_;
};

} // namespace tess
