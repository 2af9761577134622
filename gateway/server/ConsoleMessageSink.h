#pragma once

#include "common/platform/MessageSink.h"

namespace tess {

// The gateway's boxes where no desktop is there to show them (started by a service manager or
// over a remote shell): each text goes to standard error as one line, which the service
// manager's journal keeps; a question gets its default answer, as no one can give another.
class ConsoleMessageSink : public MessageSink {
public:
    // True when a desktop session can show windows: a display, or a Qt platform chosen by hand.
    static bool DesktopAvailable();

    void Information(const QString& text) override;
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    MessageAnswer Question(const QString& text, MessageButtons buttons) override;
};

} // namespace tess
