/*
 * Wires the workstation's modules and windows together without opening anything itself. Parts
 * hands the application a set of factories and hooks; one of them leads to PrepareHome, which
 * registers the window factories with the home window and gives it its site dialogs, archives and
 * supervisor launcher. Almost everything is passed on as a lambda over the application and site
 * modules, so connections, language and session are read when a window needs them, not at
 * start-up. Those lambdas hold references, so both modules and the message sink must outlive the
 * windows and services built here.
 */
#include "workstation/program/WorkstationProgram.h"

#include "workstation/access/AccessWindows.h"
#include "workstation/commands/CommandWindows.h"
#include "workstation/commands/SupervisorLauncher.h"
#include "workstation/commands/TForm_Find_Centrales.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/events/SiteArchives.h"
#include "workstation/events/TDialogComptage.h"
#include "workstation/events/TForm_Cde_Centralisation.h"
#include "workstation/events/TdmSiteDatabaseActions.h"
#include "workstation/events/TfrmEvenements.h"
#include "workstation/events/TfrmHistorique.h"
#include "workstation/import/TwizImportUtilisateur.h"
#include "workstation/link/TForm_Connexion.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/operators/OperatorWindows.h"
#include "workstation/schedules/ScheduleWindows.h"
#include "workstation/sitedb/SiteModuleDialogs.h"
#include "workstation/sitedb/TAssistantSite.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"
#include "workstation/users/UserWindows.h"

namespace tess {

namespace {

// Compared with the application's language offset when the connection window is created: 1000
// passes true to its constructor, any other value, such as 0, passes false.
constexpr int SpanishOffset = 1000;

// Unchecked downcast: it holds because the site module handed back to these hooks is the TdmSite
// that createSiteModule makes. If that factory returned another type, every use here would be
// undefined behaviour.
TdmSite& SiteOf(QObject& module) {
    return static_cast<TdmSite&>(module);
}

// The connection settings of every site database, read from the application module at each
// use so that a change of the machine's settings applies to the next open.
TdmSite::SettingsProvider SiteSettings(TdmApplication& application) {
    // Captures the application module by reference, so the provider must not be called once that
    // module is gone.
    return [&application] {
        SiteConnectionSettings settings;
        application.GetDatabaseSettings(settings.user, settings.password, settings.location);
        // Decrypts in place, so it has to follow GetDatabaseSettings, which fills in the password
        // field.
        application.DecryptPassword(settings.password);
        settings.languageOffset = application.LanguageOffset();
        return settings;
    };
}

// "CONNEXION && PARAMETRAGES": the connection settings and the parameter transfer of the open
// site, over the site module's two connections and the application database (the operators).
void RegisterConnectionWindow(HomeWindowFactory& factory, MessageSink& messages,
                              TdmApplication& application, TdmSite& site) {
    factory.Register(QStringLiteral("connection_settings"),
                     [&messages, &application, &site](QWidget* owner, Session* session, int) {
                         // Filled each time the window is created, so it carries the connections
                         // the modules return at that moment, not those at registration.
                         TransferDatabases databases;
                         databases.site = site.ConnexionSite();
                         databases.member = site.IBDatabase1();
                         databases.application = application.cnxApplication();
                         // Deferred call back into the site module: outputs are created only when
                         // the window invokes this, with the module number and letter it chooses.
                         databases.createOutputs = [&site](int module, char letter) {
                             return site.CreateVxmOutputs(module, letter);
                         };
                         // Copied before the window is built; without a session the window
                         // receives an empty code.
                         const QString operatorCode =
                             session ? session->OperatorRecord().Code : QString();
                         return new TForm_Connexion(
                             messages, site.ConnexionSite(), std::move(databases), operatorCode,
                             application.LanguageOffset() == SpanishOffset, owner);
                     });
}

// The controller search: the open site, the language and the machine's network, this PC's
// address and site code.
DiscoveryContext SearchContext(MessageSink& messages, TdmApplication& application, TdmSite& site) {
    // Leaves operatorCode unset. A caller that needs it adds it to the returned context, as the
    // site wizard's search in PrepareHome does.
    DiscoveryContext context;
    context.messages = &messages;
    context.site = &site;
    context.languageOffset = [&application] { return application.LanguageOffset(); };
    return context;
}

} // namespace

// Only the reference is kept, and lambdas made later pass it on, so the sink must outlive this
// object and the windows.
WorkstationProgram::WorkstationProgram(MessageSink& messages) : messages_(messages) {}

// Defined here, where SiteModuleDialogs, SiteArchives and SupervisorLauncher are complete types,
// as the smart pointers holding them need for destruction.
WorkstationProgram::~WorkstationProgram() = default;

// Takes the live update window as a function because that window does not exist yet at
// registration; a caller must expect null from it.
void WorkstationProgram::RegisterWindows(HomeWindowFactory& factory, MessageSink& messages,
                                         TdmApplication& application, TdmSite& site,
                                         std::function<TForm_Maj_Auto_Centrales*()> liveUpdate,
                                         ServiceParameters centralisation) {
    TForm_Cde_Centralisation::Register(factory, messages, [&site] { return site.IBDatabase1(); });
    TFormCentralisation::Register(
        factory, [&application] { return application.LanguageOffset(); },
        std::move(centralisation));
    LiveEventWindowContext events;
    events.application = &application;
    events.site = &site;
    events.messages = &messages;
    TfrmEvenements::Register(factory, std::move(events));
    RegisterConnectionWindow(factory, messages, application, site);
    // "HISTORIQUE": the event history on a copy of the session operator's record.
    factory.Register(QStringLiteral("command_log"), [&messages, &application,
                                                     &site](QWidget* owner, Session* session, int) {
        // Without a session the history opens on a default-constructed operator record instead of
        // dereferencing null.
        return new TfrmHistorique(owner, session ? session->OperatorRecord() : FicheOperateur(),
                                  HistoryWindowServices::Of(application, site, messages));
    });
    // "PRESENTS ZONES ANTI-PASSBACK": the persons present in the session operator's zones.
    TDialogComptage::Register(factory, application, site, messages);
    // One context serves the access, user and schedule registrations below, so it is passed on as
    // it stands and must not be moved into the first of them. The liveUpdate parameter is moved
    // into it and is not to be used afterwards.
    AccessContext access;
    access.site = &site;
    access.application = &application;
    access.messages = &messages;
    access.liveUpdate = std::move(liveUpdate);
    RegisterAccessWindows(factory, access);
    CommandContext commands;
    commands.messages = &messages;
    commands.database = [&site] { return site.IBDatabase1(); };
    commands.languageOffset = [&application] { return application.LanguageOffset(); };
    // A null session has no rights: the test short-circuits before the record is read. Otherwise
    // the right is looked up over the application connection at each call.
    commands.hasRight = [&application](const Session* session, const QString& key, qint32 mask) {
        return session &&
               HasRight(application.cnxApplication(), session->OperatorRecord(), key, mask);
    };
    RegisterCommandWindows(factory, commands);
    TForm_Find_Centrales::Register(factory, SearchContext(messages, application, site));
    RegisterUserWindows(factory, access);
    RegisterScheduleWindows(factory, access);
    // The session and the number are ignored; the wizard gets only the site module and the message
    // sink.
    factory.Register(QStringLiteral("TwizImportUtilisateur"),
                     [&site, &messages](QWidget* owner, Session*, int) {
                         return new TwizImportUtilisateur(owner, site, messages);
                     });
    RegisterOperatorWindows(factory, application, messages,
                            [&site] { return site.ConnexionSite(); });
}

// Needs run_ set and both modules created, since it dereferences them at once.
void WorkstationProgram::PrepareHome(TfrmAccueil& home) {
    TdmApplication& application = *run_->ApplicationModule();
    TdmSite& site = SiteOf(*run_->SiteModule());
    // The live update is made after the home window: the windows ask for it at each use.
    WorkstationApplication* run = run_;
    // The lambda captures a copy of the run pointer rather than this object. The cast yields null
    // while no live update window exists.
    RegisterWindows(home.WindowFactory(), messages_, application, site, [run] {
        return qobject_cast<TForm_Maj_Auto_Centrales*>(run->LiveUpdateWindow());
    });
    MessageSink& messages = messages_;
    // Made before the archives, which take a reference to it.
    siteDialogs_ = std::make_unique<SiteModuleDialogs>(
        application, site, messages,
        [&application, &site, &messages](QWidget* owner, SiteChoice& choice) {
            // The wizard's automatic method runs the controller search on the new site.
            const auto search = [&application, &site, &messages](QWidget* wizard) {
                // A fresh context for each search, completed with the code of whoever is logged in
                // when it is asked for, or an empty one when nobody is.
                DiscoveryContext context = SearchContext(messages, application, site);
                context.operatorCode = [&application] {
                    const Session* session = application.CurrentSession();
                    return session ? session->OperatorRecord().Code : QString();
                };
                return new TForm_Find_Centrales(wizard, context);
            };
            return TAssistantSite::RunModal(owner, application, site, messages, choice, search);
        });
    home.SetSiteDialogs(*siteDialogs_);
    siteArchives_ = std::make_unique<SiteArchives>(application, site, home.LifeCycle(),
                                                   static_cast<SiteLifeCycleHost&>(home),
                                                   *siteDialogs_, messages_);
    home.SetSiteArchives(siteArchives_.get());
    supervisor_ = std::make_unique<SupervisorLauncher>();
    // The home window receives a bare pointer, as it does for the archives; ownership stays with
    // this object, which must therefore outlive the home window's use of them.
    home.SetSupervisorLauncher(supervisor_.get());
}

// The prepareHome and createLiveUpdateWindow hooks capture this object, so it must still exist
// when they run; the other hooks depend only on their arguments.
WorkstationApplication::Parts WorkstationProgram::Parts() {
    WorkstationApplication::Parts parts;
    parts.createSiteModule = [] { return std::make_unique<TdmSite>(); };
    parts.createSiteOpener = [](QObject& site) {
        return std::make_unique<TdmSiteOpener>(SiteOf(site));
    };
    parts.createSiteDatabaseActions =
        [](QObject& site, TdmApplication& application) -> std::unique_ptr<SiteDatabaseActions> {
        return std::make_unique<TdmSiteDatabaseActions>(SiteOf(site), SiteSettings(application));
    };
    parts.linkSiteModule = [](QObject& site, TdmApplication& application) {
        // The lists of the site follow the sectors of whoever is logged in now.
        SiteOf(site).SetOperatorProvider([&application] {
            // Keeps its default values when nobody is logged in.
            SiteOperator who;
            if (const Session* session = application.CurrentSession()) {
                who.id = session->OperatorRecord().Id;
                who.sectorMask = session->OperatorRecord().SectorMask;
            }
            return who;
        });
        SiteOf(site).SetSettingsProvider(SiteSettings(application));
        // The server away and back: the open site is attached again with Tessaline.fdb.
        SiteOf(site).JoinOutage(application.Outage());
    };
    parts.prepareHome = [this](TfrmAccueil& home) { PrepareHome(home); };
    parts.createLiveUpdateWindow = [this](QObject& site) -> std::unique_ptr<QWidget> {
        TdmSite& dmSite = SiteOf(site);
        // The window gets a function rather than a connection, so it asks the site module for the
        // database at each use.
        return std::make_unique<TForm_Maj_Auto_Centrales>(
            messages_, [&dmSite] { return dmSite.IBDatabase1(); });
    };
    return parts;
}

} // namespace tess
