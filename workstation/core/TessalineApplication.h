#pragma once

#include <QApplication>

namespace tess {

class MessageSink;

// The application object of the workstation: a failure that escapes an event handler is shown
// in an error box (the message and those nested in it) and the message loop goes on.
class TessalineApplication : public QApplication {
    Q_OBJECT
public:
    TessalineApplication(int& argc, char** argv);

    // Where the boxes go; none shows nothing.
    void SetMessageSink(MessageSink* messages) { messages_ = messages; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    MessageSink* messages_ = nullptr;
};

} // namespace tess
