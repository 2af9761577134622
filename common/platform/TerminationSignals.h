#pragma once

#include <QObject>

class QSocketNotifier;

namespace tess {

// SIGTERM, SIGINT and SIGHUP (a desktop logout, `kill`, `timeout`, systemd's stop, Ctrl+C)
// turned into `Requested` on the thread that made the object, normally the main thread, so a
// program ends through its ordinary close. The handler only writes the signal's number into a
// pipe (the one thing a signal handler may safely do); a socket notifier reads it in the event
// loop.
//
// The Firebird client installs its own SIGINT and SIGTERM handlers at a process's first
// attachment: they still call a handler found in place, but also shut the client down and close
// every connection under the program's feet. A program makes the object at its start and calls
// Install() again right after its first attachment, which puts ours back alone. One object a
// process at a time; its end gives the three signals back their default action.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Puts the handler of the three signals in place (again); false when the system refused.
    bool Install();
    // True when the handler of each of the three signals is ours right now.
    static bool IsInstalled();
    // The three signals, for tests and logs.
    static const int Handled[3];

signals:
    // A termination was asked by `signalNumber`; raised once for each signal received.
    void Requested(int signalNumber);

private:
    void ReadPending();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tess
