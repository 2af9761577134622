#pragma once

#include "common/platform/MessageSink.h"

class QWidget;

namespace tess {

// Message boxes of the workstation: the exact text, the caption of the program, the buttons
// asked for.
class QtMessageSink : public MessageSink {
public:
    explicit QtMessageSink(QWidget* parent = nullptr) : parent_(parent) {}

    void Information(const QString& text) override;
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    MessageAnswer Question(const QString& text, MessageButtons buttons) override;

private:
    QWidget* parent_;
};

} // namespace tess
