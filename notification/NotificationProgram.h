#pragma once

#include "notification/TFormAccueil.h"

#include <QObject>
#include <memory>

class QApplication;

namespace tess {

class TerminationSignals;

// The run of NotificationTessaline: one instance a user (the window title is registered, a
// second start ends at once), the program's style, the hidden window, and its ends: a
// termination signal (the workstation ends the program so, through its title) or the end of the
// desktop session set the quit flag and close the window, which ends the message loop.
class NotificationProgram : public QObject {
    Q_OBJECT
public:
    NotificationProgram(QApplication& application, NotificationTray& tray,
                        TFormAccueil::Options options);
    ~NotificationProgram() override;

    // True when another running NotificationTessaline already owns the window title.
    static bool AnotherInstanceRuns();

    // False, doing nothing, when another instance runs; else the window is made and started.
    bool Start();
    // Start, then the message loop; the program's exit code (0 in every case).
    int Run();

    TFormAccueil* Window() const { return window_.get(); }
    // Whether the last Start made the window and registered the title.
    bool IsStarted() const { return started_; }

private:
    void Finish();

    QApplication& application_;
    NotificationTray& tray_;
    TFormAccueil::Options options_;
    std::unique_ptr<TFormAccueil> window_;
    std::unique_ptr<TerminationSignals> termination_;
    bool started_ = false;
};

} // namespace tess
