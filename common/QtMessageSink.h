#pragma once

#include "common/platform/MessageSink.h"

class QWidget;

namespace tess {

// Message boxes of the programs that show them (the workstation, the gateway): the exact text,
// the caption of the program, the buttons asked for.
class QtMessageSink : public MessageSink {
public:
    explicit QtMessageSink(QWidget* parent = nullptr, QString caption = QStringLiteral("Tessaline"))
        : parent_(parent), caption_(std::move(caption)) {}

    void Information(const QString& text) override;
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    MessageAnswer Question(const QString& text, MessageButtons buttons) override;

private:
    QWidget* parent_;
    QString caption_;
};

} // namespace tess
