#pragma once

#include "workstation/core/WorkspaceProcesses.h"

#include <QString>

class QEventLoop;

namespace tess {

class MessageSink;
class Session;
class SiteDatabaseActions;
class SiteDialogs;
class SiteLifeCycleHost;
class SiteOpener;
class TdmApplication;

// The site life cycle of the home window: a new site (wizard, then the site record dialog),
// opening a chosen site, modifying, deleting, and around every opening the site's workspace:
// the live event window, the in-process centralisation server when the service is not
// installed, Tessaline.ini and the centralisation service told to reload it, the notification
// program, and the operator's code in the controller identification rows.
//
// Opening modes: 'N' after a new site was created, 'O' for an existing site, 'S' while the
// open site is being deleted.
class SiteLifeCycle {
public:
    // How long a deletion waits at most for the centralisation's answer to "R". The control
    // window ends its own wait after one tick, so this only guards against a window that never
    // reports.
    static constexpr int CentralisationWaitLimitMs = 30000;
    // How long an import leaves the service to act on "A": the control window reports only the
    // end of a reload, so this is the time its message stays shown.
    static constexpr int ImportStopWaitMs = 5000;

    // Indexes of the host's hidden texts used here.
    static constexpr int TextEmptySiteName = 7;
    static constexpr int TextOpenFailed = 8;
    static constexpr int TextModifyFailed = 9;
    static constexpr int TextDeleting = 11;
    static constexpr int TextPleaseWait = 12;
    static constexpr int TextImportStopping = 13;
    static constexpr int TextImportDone = 14;
    // lstTextes used here.
    static constexpr int TextSiteConnectionFailed = 53;
    static constexpr int TextDeleteSiteQuestion = 54;
    static constexpr int TextSiteDeleteFailed = 55;
    static constexpr int TextSiteInUse = 56;
    static constexpr int TextSiteRowDeleteFailed = 57;

    // Everything given outlives the life cycle.
    SiteLifeCycle(TdmApplication& application, SiteOpener& sites, MessageSink& messages,
                  SiteLifeCycleHost& host, SiteDialogs& dialogs);

    void SetDialogs(SiteDialogs& dialogs) { dialogs_ = &dialogs; }
    // Without them the site module's deletion and the operator's code are unavailable.
    void SetDatabaseActions(SiteDatabaseActions* actions) { actions_ = actions; }
    void SetProcesses(WorkspaceProcesses processes) { processes_ = std::move(processes); }

    // Tile "Ajouter".
    void NewSite();
    // Tile "Ouvrir": the site selection, then `OpenSelectedSite`.
    void OpenChosenSite();
    void OpenSelectedSite(const QString& name, const QString& databaseFile);
    // Tile "Modifier".
    void ModifySite();
    // Tile "Supprimer": the question, the centralisation told to serve no site, then
    // `DeleteSiteRecord` once it answered.
    void DeleteSite();
    // Drops the open site's database and removes its SITES row when the database is gone.
    void DeleteSiteRecord();

    // The workspace of the site the session has just opened.
    void OpenSiteWorkspace(QChar mode);
    // Tells the centralisation service which site database to serve.
    void PrepareCentralisation(const QString& databaseFile, QChar mode);
    // On WM_CENTRALISATION_DONE.
    void CentralisationCommandDone();

    // Before an imported site replaces the listed one stored in `listedFile`: when the
    // centralisation service is installed and serves that site, it is told to stop its
    // controller server ("A"), its message shown for the time the service is given to act,
    // and the control window freed. True when the service was stopped.
    bool StopCentralisationForImport(const QString& listedFile);
    // After the replacement (or after a replacement that failed, with the listed file): the
    // stopped service is pointed at `databaseFile` and told to reload, unless a control window
    // is still busy.
    void RestartCentralisationAfterImport(const QString& databaseFile);

private:
    Session* CurrentSession() const;
    bool HasOpenSite() const;
    void DeleteSiteRow(const QString& databaseFile);
    void WaitForCentralisation(int limitMs = CentralisationWaitLimitMs);

    TdmApplication& application_;
    SiteOpener& sites_;
    MessageSink& messages_;
    SiteLifeCycleHost& host_;
    SiteDialogs* dialogs_;
    SiteDatabaseActions* actions_ = nullptr;
    WorkspaceProcesses processes_ = WorkspaceProcesses::Defaults();
    QEventLoop* centralisationWait_ = nullptr;
    // The command in flight only stops the service for an import: its end starts nothing.
    bool stoppingForImport_ = false;
};

} // namespace tess
