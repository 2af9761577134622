// The operator workstation.
#include "common/firebird/FirebirdEnvironment.h"
#include "workstation/core/QtMessageSink.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TessalineApplication.h"
#include "workstation/core/WorkstationApplication.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

int main(int argc, char** argv) {
    tess::TessalineApplication app(argc, argv);
    tess::FirebirdEnvironment::Prepare();
    tess::QtMessageSink messages;
    app.SetMessageSink(&messages);

    tess::WorkstationApplication::Parts parts;
    parts.createSiteModule = [] { return std::make_unique<tess::TdmSite>(); };
    parts.createSiteOpener = [](QObject& site) {
        return std::make_unique<tess::TdmSiteOpener>(static_cast<tess::TdmSite&>(site));
    };
    parts.linkSiteModule = [](QObject& site, tess::TdmApplication& application) {
        auto& dmSite = static_cast<tess::TdmSite&>(site);
        // The lists of the site follow the sectors of whoever is logged in now.
        dmSite.SetOperatorProvider([&application] {
            tess::SiteOperator who;
            if (const tess::Session* session = application.CurrentSession()) {
                who.id = session->OperatorRecord().Id;
                who.sectorMask = session->OperatorRecord().SectorMask;
            }
            return who;
        });
        dmSite.SetSettingsProvider([&application] {
            tess::SiteConnectionSettings settings;
            application.GetDatabaseSettings(settings.user, settings.password, settings.location);
            application.DecryptPassword(settings.password);
            settings.languageOffset = application.LanguageOffset();
            return settings;
        });
    };
    parts.createLiveUpdateWindow = [&messages](QObject& site) -> std::unique_ptr<QWidget> {
        auto& dmSite = static_cast<tess::TdmSite&>(site);
        return std::make_unique<tess::TForm_Maj_Auto_Centrales>(
            messages, [&dmSite] { return dmSite.IBDatabase1(); });
    };
    return tess::WorkstationApplication(app, messages, std::move(parts)).Run();
}
