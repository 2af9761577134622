#pragma once

#include "common/platform/SingleInstance.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QApplication;
class QWidget;

namespace tess {

class MessageSink;
class SiteDatabaseActions;
class SiteOpener;
class TdmApplication;
class TfrmAccueil;

// The run of the workstation program: style, single-instance guard, start-up picture, the
// long-lived modules and windows created in their fixed order, the message loop, and the end
// of the run in the reverse order. `main` only hands over the parts that live above this
// library (the site module and its opener).
class WorkstationApplication {
public:
    static inline const QString InstanceName = QStringLiteral("KORVAL_TESSALINE_IHM");
    // How long the start-up picture stays; tests shorten it.
    static constexpr int SplashDurationMs = 2000;

    // The parts of the run that other libraries provide.
    struct Parts {
        // dmSite, with no site open.
        std::function<std::unique_ptr<QObject>()> createSiteModule;
        // The operator session's way to the site module.
        std::function<std::unique_ptr<SiteOpener>(QObject& dmSite)> createSiteOpener;
        // What the site life cycle needs of the site module besides opening and closing:
        // dropping a site database, the operator's code in the identification rows.
        std::function<std::unique_ptr<SiteDatabaseActions>(QObject& dmSite,
                                                           TdmApplication& dmApplication)>
            createSiteDatabaseActions;
        // Hands the application module's database settings to the site module.
        std::function<void(QObject& dmSite, TdmApplication& dmApplication)> linkSiteModule;
        // dmApplication; by default the plain module.
        std::function<std::unique_ptr<TdmApplication>(MessageSink& messages)>
            createApplicationModule;
        // Registers the real windows of the subsystems with the home window.
        std::function<void(TfrmAccueil& home)> prepareHome;
        // Form_Maj_Auto_Centrales, hidden, over the site module's second connection.
        std::function<std::unique_ptr<QWidget>(QObject& dmSite)> createLiveUpdateWindow;
    };

    WorkstationApplication(QApplication& application, MessageSink& messages, Parts parts);
    // Ends the run if `Finish` has not.
    ~WorkstationApplication();

    WorkstationApplication(const WorkstationApplication&) = delete;
    WorkstationApplication& operator=(const WorkstationApplication&) = delete;

    // The whole run; the exit code is 0, but 1 when no safe folder for the instance lock could
    // be had (the reason is told).
    int Run();

    // The start-up up to the message loop. False when another workstation runs (its message
    // is shown and nothing is created). Throws what escapes from a step.
    bool Start();
    // The end of the run: the guard released first, then the modules and windows freed in the
    // reverse order of their creation.
    void Finish();
    // The ordinary end asked from outside the program (a termination signal, the end of the
    // desktop session): the home window closes without its question, which ends the message
    // loop; `Finish` then ends the session (journal entry 78), closes the site and the
    // connections and releases the guard.
    void EndOnRequest();
    // The top-level handler's box for a failure of the start-up.
    void ShowStartupFailure(std::exception_ptr failure);
    // The box of a start refused for want of a safe folder for the instance lock: `problem`,
    // then the problems with the shared files told meanwhile (settings unreadable, a log not
    // written), which say the cause when the account may not use the suite's folders.
    static QString StartRefusal(const QString& problem);

    void SetSplashDuration(int ms) { splashDurationMs_ = ms; }
    // Told "create <name>" and "free <name>" at each module and window, in order.
    void SetObserver(std::function<void(const QString&)> observer) {
        observer_ = std::move(observer);
    }

    SingleInstance& Instance() { return instance_; }
    TfrmAccueil* Home() const { return home_.get(); }
    TdmApplication* ApplicationModule() const { return dmApplication_.get(); }
    QObject* SiteModule() const { return dmSite_.get(); }
    QWidget* LiveUpdateWindow() const { return liveUpdate_.get(); }

private:
    void Notify(const QString& what) const;

    QApplication& application_;
    MessageSink& messages_;
    Parts parts_;
    SingleInstance instance_;
    bool refusedStart_ = false;
    int splashDurationMs_ = SplashDurationMs;
    std::function<void(const QString&)> observer_;

    std::unique_ptr<QObject> dmSite_;
    std::unique_ptr<SiteOpener> siteOpener_;
    std::unique_ptr<SiteDatabaseActions> siteActions_;
    std::unique_ptr<TdmApplication> dmApplication_;
    std::unique_ptr<TfrmAccueil> home_;
    std::unique_ptr<QWidget> liveUpdate_;
    bool finished_ = false;
};

} // namespace tess
