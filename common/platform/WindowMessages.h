#pragma once

#include <QEvent>
#include <QObject>

namespace tess {

// The programs' own window messages, posted (handled later, in order) as Qt events whose type
// is QEvent::User plus the message's number, so that WM_APP+125 stays recognisable.
constexpr int WM_USER = 0x0400;
constexpr int WM_APP = 0x8000;

constexpr int WM_LISTWINDOW_OPENED = WM_APP + 123;
constexpr int WM_LISTWINDOW_CLOSED = WM_APP + 124;
constexpr int WM_RECORD_SAVED = WM_APP + 125;
constexpr int WM_EVENT_SETTINGS_CHANGED = WM_APP + 126;
constexpr int WM_CENTRALISATION_DONE = WM_APP + 127;
constexpr int WM_MDP_FORM = WM_APP + 128;
constexpr int WM_TRANSFER_STEP = WM_USER + 1;
constexpr int WM_NEXT_CONTROLLER_COMMAND = WM_USER + 3; // command frame
constexpr int WM_COMMAND_DISPATCH_DONE = WM_USER + 4;
constexpr int WM_NEXT_CONTROLLER_UPDATE = WM_USER + 10; // live update
constexpr int WM_UPDATE_DISPATCH_DONE = WM_USER + 11;

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int message, qint64 wParam, qint64 lParam)
        : QEvent(TypeOf(message)), message_(message), wParam_(wParam), lParam_(lParam) {}

    int Message() const { return message_; }
    qint64 WParam() const { return wParam_; }
    qint64 LParam() const { return lParam_; }

    static QEvent::Type TypeOf(int message) {
        return static_cast<QEvent::Type>(QEvent::User + message);
    }
    // The message number of an event, or 0 when it is not a window message.
    static int MessageOf(const QEvent* event);

private:
    int message_;
    qint64 wParam_;
    qint64 lParam_;
};

// Posts the message to the receiver's event queue; it is handled after the current handler.
void PostWindowMessage(QObject* receiver, int message, qint64 wParam = 0, qint64 lParam = 0);

} // namespace tess
