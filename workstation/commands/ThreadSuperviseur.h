#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace tess {

// One run of the supervisor program: started with the parameter text as its only argument and
// awaited without blocking (the process's signals arrive on the thread that owns this object).
// `Terminated` comes once, when the program has ended or could not be started. Freed while the
// program runs, it ends the program (the workstation ends its site first).
class ThreadSuperviseur : public QObject {
    Q_OBJECT
public:
    ThreadSuperviseur(QString program, QString parameter, QObject* parent = nullptr);

    // Starts the program; a start that fails ends the run at once (nothing is shown).
    void Start();
    // Ends the program: asked to stop, then killed if it has not ended within `waitMs`.
    void End(int waitMs);

    bool IsRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 ProcessId() const { return process_.processId(); }

signals:
    // The run is over (the program exited, was ended, or did not start).
    void Terminated();

private:
    void Finish();

    QString program_;
    QString parameter_;
    QProcess process_;
    bool terminated_ = false;
};

} // namespace tess
