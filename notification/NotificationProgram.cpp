#include "notification/NotificationProgram.h"

#include "common/ProcessHelpers.h"
#include "common/TessalineBlackStyle.h"
#include "common/platform/TerminationSignals.h"
#include "common/platform/TitledWindowRegistry.h"

#include <QApplication>

namespace tess {

NotificationProgram::NotificationProgram(QApplication& application, NotificationTray& tray,
                                         TFormAccueil::Options options)
    : application_(application), tray_(tray), options_(std::move(options)) {}

NotificationProgram::~NotificationProgram() {
    Finish();
}

bool NotificationProgram::AnotherInstanceRuns() {
    const qint64 self = QCoreApplication::applicationPid();
    // A leftover entry whose pid a later process took (after a crash) is no running copy.
    for (const qint64 owner :
         TitledWindowRegistry::Owners(CentralisationServerWindowTitle, {NotificationProgramName}))
        if (owner != self)
            return true;
    return false;
}

bool NotificationProgram::Start() {
    if (AnotherInstanceRuns())
        return false;
    TitledWindowRegistry::Register(CentralisationServerWindowTitle);
    started_ = true;
    TessalineBlackStyle::Apply(application_);
    // The window is hidden most of the time: hiding it must not end the program.
    application_.setQuitOnLastWindowClosed(false);

    window_ = std::make_unique<TFormAccueil>(tray_, options_);
    connect(window_.get(), &TFormAccueil::Closed, &application_, &QCoreApplication::quit,
            Qt::QueuedConnection);
    // The workstation ends the program with SIGTERM and waits 3 s: the close is immediate.
    termination_ = std::make_unique<TerminationSignals>();
    TFormAccueil* window = window_.get();
    connect(termination_.get(), &TerminationSignals::Requested, window,
            [window] { window->EndSession(); });
    // The end of the desktop session: the query is answered yes by not cancelling it; when the
    // session really ends the loop is left, and the window goes through its end.
    connect(&application_, &QCoreApplication::aboutToQuit, window, [window] {
        if (!window->IsDestroyed())
            window->EndSession();
    });
    window_->FormCreate();
    // The start attached to the site database: should the Firebird client have taken the
    // signals there, ours are put back.
    termination_->Install();
    return true;
}

int NotificationProgram::Run() {
    if (Start())
        application_.exec();
    Finish();
    return 0;
}

void NotificationProgram::Finish() {
    if (!started_)
        return;
    started_ = false;
    if (window_)
        window_->FormDestroy();
    termination_.reset();
    TitledWindowRegistry::Unregister(CentralisationServerWindowTitle);
}

} // namespace tess
