#include "workstation/core/SiteLifeCycle.h"

#include "common/CentralisationIni.h"
#include "common/TextHelpers.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDatabaseActions.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteDialogs.h"
#include "workstation/core/SiteLifeCycleHost.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdmApplication.h"

#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

namespace tess {

SiteLifeCycle::SiteLifeCycle(TdmApplication& application, SiteOpener& sites, MessageSink& messages,
                             SiteLifeCycleHost& host, SiteDialogs& dialogs)
    : application_(application), sites_(sites), messages_(messages), host_(host),
      dialogs_(&dialogs) {}

Session* SiteLifeCycle::CurrentSession() const {
    return application_.CurrentSession();
}

bool SiteLifeCycle::HasOpenSite() const {
    const Session* session = CurrentSession();
    return session && session->GetSiteDefinition();
}

// ------------------------------------------------------------------------------ new site

void SiteLifeCycle::NewSite() {
    // The wizard and the opening below move the site module to the new database: the windows
    // of the open site close first, while what they save at their close still reaches it.
    host_.CloseAllChildren();
    if (host_.HasOpenChildren())
        return;
    SiteChoice site;
    const SiteWizardResult wizard = dialogs_->RunSiteWizard(host_.HostWindow(), site);
    bool accepted = wizard == SiteWizardResult::Created;
    if (wizard == SiteWizardResult::DescribeInRecordDialog) {
        // The record dialog's result replaces the wizard's.
        SiteChoice record;
        accepted = dialogs_->EditSiteRecord(host_.HostWindow(), CurrentSession(), record) ==
                   SiteDialogResult::Accepted;
        site = record;
    }
    host_.Repaint();
    // Only a dialog that ended with OK created a site: "Annuler" leaves nothing to open.
    if (!accepted)
        return;
    if (sites_.OpenSite(site.databaseFile) != 1) {
        messages_.Error(MessageTable::Textes(TextSiteConnectionFailed));
        return;
    }
    Session* session = CurrentSession();
    if (site.name.isEmpty()) {
        // The database opened only to be checked stays closed: no site is open after this.
        if (!HasOpenSite())
            sites_.CloseSite();
        throw TessalineError(host_.HostText(TextEmptySiteName));
    }
    if (!session) {
        sites_.CloseSite();
        throw TessalineError(MessageTable::Textes(TextSiteConnectionFailed));
    }
    try {
        session->OpenSite(site.name, site.databaseFile);
    } catch (const std::exception& e) {
        messages_.Error(host_.HostText(TextOpenFailed) + QStringLiteral(" :\n") +
                        ExceptionMessages(e));
    }
    if (HasOpenSite())
        OpenSiteWorkspace(QLatin1Char('N'));
    host_.RefreshHome();
}

// ------------------------------------------------------------------------- open and modify

void SiteLifeCycle::OpenChosenSite() {
    SiteChoice site;
    if (dialogs_->SelectSite(host_.HostWindow(), site) != SiteDialogResult::Accepted)
        return;
    OpenSelectedSite(site.name, site.databaseFile);
}

void SiteLifeCycle::OpenSelectedSite(const QString& name, const QString& databaseFile) {
    try {
        host_.Repaint();
        Session* session = CurrentSession();
        if (!session)
            throw TessalineError(MessageTable::Textes(TextSiteConnectionFailed));
        // The windows of the site still open close while it is, so that what they save at
        // their close goes into their own site, never into the one opened next; one kept open
        // (a pending edit the operator went back to) keeps its site.
        host_.CloseAllChildren();
        if (!host_.HasOpenChildren()) {
            try {
                // Closes a site that is still open first.
                session->OpenSite(name, databaseFile);
            } catch (const std::exception& e) {
                messages_.Error(host_.HostText(TextOpenFailed) + QStringLiteral(" :\n") +
                                ExceptionMessages(e));
            }
            if (HasOpenSite())
                OpenSiteWorkspace(QLatin1Char('O'));
        }
    } catch (...) {
        host_.RefreshHome();
        RethrowNested(host_.HostText(TextOpenFailed));
    }
    host_.RefreshHome();
}

void SiteLifeCycle::ModifySite() {
    Session* session = CurrentSession();
    if (!session || !session->GetSiteDefinition())
        return;
    SiteChoice site{session->GetSiteDefinition()->GetName(),
                    session->GetSiteDefinition()->GetPath()};
    const QString databaseFile = site.databaseFile;
    SiteDialogResult result = SiteDialogResult::Cancelled;
    try {
        result = dialogs_->EditSiteRecord(host_.HostWindow(), session, site);
    } catch (...) {
        RethrowNested(host_.HostText(TextModifyFailed));
    }
    if (result != SiteDialogResult::Accepted)
        return;
    // The dialog stored the record; the same database reopens under its new name.
    host_.CloseOpenSite();
    if (HasOpenSite()) {
        // An edition window kept open keeps the site open as it is.
        host_.RefreshHome();
        return;
    }
    OpenSelectedSite(site.name, databaseFile);
    host_.RefreshHome();
}

// ------------------------------------------------------------------------------ delete

void SiteLifeCycle::DeleteSite() {
    host_.CloseAllChildren();
    // A window kept open still works on the site: it is not deleted under it.
    if (!HasOpenSite() || host_.HasOpenChildren())
        return;
    if (messages_.Question(MessageTable::Textes(TextDeleteSiteQuestion), MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    // The service is told to serve no site, and the database is dropped only once it has
    // answered (or failed to): a service still attached to the file would make the drop fail.
    PrepareCentralisation(QString(), QLatin1Char('S'));
    host_.ShowTransientMessage(host_.HostText(TextDeleting), host_.HostText(TextPleaseWait));
    WaitForCentralisation();
    DeleteSiteRecord();
}

void SiteLifeCycle::WaitForCentralisation(int limitMs) {
    if (!host_.HasCentralisationCommandWindow())
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    centralisationWait_ = &loop;
    // The operator cannot act on the site meanwhile; the socket, the timer and the posted
    // WM_CENTRALISATION_DONE still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    centralisationWait_ = nullptr;
}

void SiteLifeCycle::DeleteSiteRecord() {
    const Session* session = CurrentSession();
    if (!session || !session->GetSiteDefinition())
        return;
    const QString databaseFile = session->GetSiteDefinition()->GetPath();
    host_.CloseOpenSite();
    if (HasOpenSite())
        return;
    if (!actions_) {
        messages_.Error(MessageTable::Textes(TextSiteDeleteFailed));
        return;
    }
    const SiteDropResult dropped = actions_->DropSiteDatabase(databaseFile);
    switch (dropped.outcome) {
    case SiteDropOutcome::Dropped:
    case SiteDropOutcome::FileMissing:
        DeleteSiteRow(databaseFile);
        break;
    case SiteDropOutcome::InUse:
        messages_.Error(MessageTable::Textes(TextSiteDeleteFailed) + QStringLiteral("\n") +
                        MessageTable::Textes(TextSiteInUse));
        break;
    case SiteDropOutcome::Unreachable:
        // The server is down or refuses the password: the file may well exist, so the site
        // stays in the list.
        messages_.Error(MessageTable::Textes(TextSiteDeleteFailed) + QStringLiteral("\n") +
                        dropped.message);
        break;
    }
    host_.RefreshHome();
}

void SiteLifeCycle::DeleteSiteRow(const QString& databaseFile) {
    bool deleted = false;
    try {
        deleted = application_.DeleteSite(databaseFile);
    } catch (const std::exception& e) {
        messages_.Error(MessageTable::Textes(TextSiteRowDeleteFailed) + QStringLiteral("\n") +
                        ExceptionChain(e).join(QLatin1Char('\n')));
        return;
    }
    if (!deleted)
        messages_.Error(MessageTable::Textes(TextSiteRowDeleteFailed));
}

// ------------------------------------------------------------------------- the workspace

void SiteLifeCycle::OpenSiteWorkspace(QChar mode) {
    host_.CloseAllChildren();
    Session* session = CurrentSession();
    if (!session || !session->GetSiteDefinition())
        return;
    host_.RecreateLiveEventWindow();
    // The service and the in-process server both listen on the command port: never both. A
    // service that runs without its unit is known by the port it holds; asked only while this
    // workstation hosts nothing, so that its own server is never taken for the service.
    if (!host_.HasCentralisationServer() && !processes_.serviceInstalled())
        host_.CreateCentralisationServer();
    PrepareCentralisation(session->GetSiteDefinition()->GetPath(), mode);
    if (actions_)
        actions_->SetControllersUserCode(session->OperatorRecord().Code);
}

void SiteLifeCycle::PrepareCentralisation(const QString& databaseFile, QChar mode) {
    const QString folder = host_.WorkspaceFolder();
    if (mode == QLatin1Char('O') && ReadCentralisationIni(folder, databaseFile) != 1) {
        // The service already serves this site (or the file cannot be read): nothing to tell it.
        // The notification program is started anew all the same: a running one stops polling
        // for good once its service went away (the in-process server with the site closed, a
        // service restarted), and it reads the site's controllers only at its start.
        processes_.endNotificationProgram();
        processes_.startNotificationProgram();
        return;
    }
    // The notification program reads Tessaline.ini too: it goes before the file changes.
    processes_.endNotificationProgram();
    if (!WriteCentralisationIni(folder, databaseFile)) {
        // "R" makes the service reload the file as it stands, which names another site or none:
        // nothing is sent, and the operator is told which file could not be written.
        messages_.Error(TextTranslation::Localised(
                            QString::fromUtf8("Le fichier %1 n'a pas pu être écrit : le service de "
                                              "centralisation n'a pas été averti du changement de "
                                              "site."))
                            .arg(TessalineIniPath(folder)));
        processes_.startNotificationProgram();
        return;
    }
    if (host_.HasCentralisationCommandWindow())
        return;
    if (!host_.CreateCentralisationCommandWindow('R')) {
        // No control window: the hand-over ends as after a failed command.
        PostWindowMessage(host_.HostWindow(), WM_CENTRALISATION_DONE);
    }
}

void SiteLifeCycle::CentralisationCommandDone() {
    host_.FreeCentralisationCommandWindow();
    // While the service is stopped for an import the notification program would only find
    // the site about to be replaced; it starts again after the reload that follows.
    if (!stoppingForImport_)
        processes_.startNotificationProgram();
    if (centralisationWait_)
        centralisationWait_->quit();
}

// ------------------------------------------------------------------- imports of archives

bool SiteLifeCycle::StopCentralisationForImport(const QString& listedFile) {
    // The same folder value as every other hand-over writes, or the comparison never matches.
    // The server this workstation hosts goes with the site; only the service is stopped here.
    if (ReadCentralisationIni(host_.WorkspaceFolder(), listedFile) != 0 ||
        host_.HasCentralisationServer() || !processes_.serviceInstalled())
        return false;
    if (!host_.HasCentralisationCommandWindow() && host_.CreateCentralisationCommandWindow('A')) {
        host_.ShowTransientMessage(host_.HostText(TextImportDone),
                                   host_.HostText(TextImportStopping));
        // The old database is dropped next: the service must have let go of it first.
        stoppingForImport_ = true;
        WaitForCentralisation(ImportStopWaitMs);
        stoppingForImport_ = false;
    }
    host_.FreeCentralisationCommandWindow();
    return true;
}

void SiteLifeCycle::RestartCentralisationAfterImport(const QString& databaseFile) {
    if (host_.HasCentralisationCommandWindow())
        return;
    PrepareCentralisation(databaseFile, QLatin1Char('N'));
}

} // namespace tess
