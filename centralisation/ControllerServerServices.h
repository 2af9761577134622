#pragma once

#include "centralisation/ControllerConnectionTable.h"
#include "common/texts/LogWords.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>
#include <functional>

namespace tess {

// What the controller event server takes from the centralisation server around it. The
// service and the workstation give their log, status block, start timer and database thread;
// tests give recording stand-ins.
struct ControllerServerServices {
    // Log levels of `WriteLog` (the level is not written).
    enum Level { Error = 1, Warning = 2, Information = 4 };

    // `WriteLog` (text, level).
    std::function<void(const QString& text, int level)> writeLog;
    // Text n of the server in its language (the log texts 212 to 269).
    std::function<QString(int n)> text;
    // A French text written in place, in the language of the log (the process language when
    // empty).
    LogWords words;
    // Status block byte n (controller 1 to 10) becomes "C", "D" or "A".
    std::function<void(int controller, char letter)> setControllerStatus;
    // True while `Timer_Demarrage` is armed: controller data is then answered "BUSY", not
    // processed.
    std::function<bool()> isStartPending;
    // Hands a frame over to the database thread for `ProcessEvent` (frame, connection id; 0 for
    // a connection event). The future ends once it has run: true when it ended normally,
    // false after an error (caught and logged on the database thread).
    std::function<QFuture<bool>(const QByteArray& frame, ConnectionId connection)> handOver;
    // True while the site database is out of service, or the databases are closed: frames are
    // answered "BUSY" without being handed over (each reported to `eventRefused`), connection
    // events wait. Never when empty.
    std::function<bool()> isRefusingEvents;
    std::function<void()> eventRefused;
    // A connection or first frame refused for its address (a stranger's, or not the claimed
    // controller's): the addresses in IDENTIFICATION may have changed since they were read.
    std::function<void()> peerRefused;
    // The longest the main thread waits for a step of the database thread (the frame in
    // progress before a close, a connection event), asked at each wait: a step queued behind
    // an attachment that a server holds must not hold the main thread, nor a stop. Without
    // bound when empty.
    std::function<QDeadlineTimer()> waitDeadline;
    // The local clock of the connection events (current local time when empty).
    std::function<QDateTime()> now;
};

} // namespace tess
