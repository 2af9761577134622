// The operator workstation.
#include "common/firebird/FirebirdEnvironment.h"
#include "workstation/core/QtMessageSink.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TessalineApplication.h"
#include "workstation/core/WorkstationApplication.h"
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
        static_cast<tess::TdmSite&>(site).SetSettingsProvider([&application] {
            tess::SiteConnectionSettings settings;
            application.GetDatabaseSettings(settings.user, settings.password, settings.location);
            application.DecryptPassword(settings.password);
            settings.languageOffset = application.LanguageOffset();
            return settings;
        });
    };
    return tess::WorkstationApplication(app, messages, std::move(parts)).Run();
}
