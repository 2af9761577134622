// The operator workstation: the libraries' parts handed to the run of the program.
#include "common/firebird/FirebirdEnvironment.h"
#include "workstation/access/AccessWindows.h"
#include "workstation/core/QtMessageSink.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TessalineApplication.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/core/WorkstationApplication.h"
#include "workstation/events/SiteArchives.h"
#include "workstation/events/TForm_Cde_Centralisation.h"
#include "workstation/events/TdmSiteDatabaseActions.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteModuleDialogs.h"
#include "workstation/sitedb/TAssistantSite.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

namespace {

tess::TdmSite& SiteOf(QObject& module) {
    return static_cast<tess::TdmSite&>(module);
}

// The connection settings of every site database, read from the application module at each
// use so that a change of the machine's settings applies to the next open.
tess::TdmSite::SettingsProvider SiteSettings(tess::TdmApplication& application) {
    return [&application] {
        tess::SiteConnectionSettings settings;
        application.GetDatabaseSettings(settings.user, settings.password, settings.location);
        application.DecryptPassword(settings.password);
        settings.languageOffset = application.LanguageOffset();
        return settings;
    };
}

} // namespace

int main(int argc, char** argv) {
    tess::TessalineApplication app(argc, argv);
    tess::FirebirdEnvironment::Prepare();
    tess::QtMessageSink messages;
    app.SetMessageSink(&messages);

    tess::WorkstationApplication* workstation = nullptr;
    std::unique_ptr<tess::SiteModuleDialogs> siteDialogs;
    std::unique_ptr<tess::SiteArchives> siteArchives;

    tess::WorkstationApplication::Parts parts;
    parts.createSiteModule = [] { return std::make_unique<tess::TdmSite>(); };
    parts.createSiteOpener = [](QObject& site) {
        return std::make_unique<tess::TdmSiteOpener>(SiteOf(site));
    };
    parts.createSiteDatabaseActions =
        [](QObject& site,
           tess::TdmApplication& application) -> std::unique_ptr<tess::SiteDatabaseActions> {
        return std::make_unique<tess::TdmSiteDatabaseActions>(SiteOf(site),
                                                              SiteSettings(application));
    };
    parts.linkSiteModule = [](QObject& site, tess::TdmApplication& application) {
        // The lists of the site follow the sectors of whoever is logged in now.
        SiteOf(site).SetOperatorProvider([&application] {
            tess::SiteOperator who;
            if (const tess::Session* session = application.CurrentSession()) {
                who.id = session->OperatorRecord().Id;
                who.sectorMask = session->OperatorRecord().SectorMask;
            }
            return who;
        });
        SiteOf(site).SetSettingsProvider(SiteSettings(application));
    };
    parts.prepareHome = [&](tess::TfrmAccueil& home) {
        tess::TdmApplication& application = *workstation->ApplicationModule();
        tess::TdmSite& site = SiteOf(*workstation->SiteModule());
        tess::TForm_Cde_Centralisation::Register(home.WindowFactory(), messages,
                                                 [&site] { return site.IBDatabase1(); });
        // The live update is made after the home window: the lists ask for it at each use.
        tess::AccessContext access;
        access.site = &site;
        access.application = &application;
        access.messages = &messages;
        access.liveUpdate = [&workstation] {
            return qobject_cast<tess::TForm_Maj_Auto_Centrales*>(workstation->LiveUpdateWindow());
        };
        tess::RegisterAccessWindows(home.WindowFactory(), access);
        siteDialogs = std::make_unique<tess::SiteModuleDialogs>(
            application, site, messages,
            [&application, &site, &messages](QWidget* owner, tess::SiteChoice& choice) {
                return tess::TAssistantSite::RunModal(owner, application, site, messages, choice);
            });
        home.SetSiteDialogs(*siteDialogs);
        siteArchives = std::make_unique<tess::SiteArchives>(
            application, site, home.LifeCycle(), static_cast<tess::SiteLifeCycleHost&>(home),
            *siteDialogs, messages);
        home.SetSiteArchives(siteArchives.get());
    };
    parts.createLiveUpdateWindow = [&messages](QObject& site) -> std::unique_ptr<QWidget> {
        auto& dmSite = SiteOf(site);
        return std::make_unique<tess::TForm_Maj_Auto_Centrales>(
            messages, [&dmSite] { return dmSite.IBDatabase1(); });
    };

    tess::WorkstationApplication run(app, messages, std::move(parts));
    workstation = &run;
    return run.Run();
}
