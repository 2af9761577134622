/*
 * Fills the history window's set of functions from the application and site objects. The functions
 * set here hold references to application, site and messages, so these must outlive the returned
 * struct and its copies. Each call asks the live object again, whereas the language offset is read
 * once, here.
 */
#include "workstation/events/HistoryWindowServices.h"

#include "workstation/core/TdmApplication.h"
#include "workstation/events/TForm_Cde_Centralisation.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

HistoryWindowServices HistoryWindowServices::Of(TdmApplication& application, TdmSite& site,
                                                MessageSink& messages) {
    HistoryWindowServices services;
    services.site = [&site] { return site.ConnexionSite(); };
    services.operatorSectors = [&application](qint32 id) {
        return application.GetOperatorSectors(id);
    };
    // An identifier deleted since reads as an empty number, as a failed read does.
    services.identifierNumber = [&site](qint32 id) -> std::optional<QString> {
        TdmSite::TIdentifiant identifier;
        if (!site.ReadIdentifier(id, identifier))
            return std::nullopt;
        return identifier.number;
    };
    services.wizard = HistoryFilterWizardServices::Of(application, site, messages);
    services.centralisationWindow = [&messages, &site](QWidget* owner) -> QDialog* {
        // The window gets a function rather than a connection, so the site's database is looked up
        // when that function is called.
        return new TForm_Cde_Centralisation(owner, 0, messages,
                                            [&site] { return site.IBDatabase1(); });
    };
    services.messages = &messages;
    services.languageOffset = application.LanguageOffset();
    return services;
}

} // namespace tess
