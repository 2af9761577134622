/*
 * Connects the wizard to the running workstation through functions called at each use, so a
 * reopened connection or a changed session is picked up; `application`, `site` and `messages` are
 * held by reference or address and must outlive the result.
 */
#include "workstation/events/HistoryFilterWizardServices.h"

#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

HistoryFilterWizardServices HistoryFilterWizardServices::Of(TdmApplication& application,
                                                            TdmSite& site, MessageSink& messages) {
    HistoryFilterWizardServices services;
    services.site = [&site] { return site.IBDatabase1(); };
    services.application = [&application] { return application.cnxApplication(); };
    services.sessionOperator = [&application] {
        const Session* session = application.CurrentSession();
        if (!session)
            return SiteOperator{};
        const FicheOperateur& record = session->OperatorRecord();
        return SiteOperator{record.Id, record.SectorMask};
    };
    // Read once here, unlike the functions above: a later language change needs a new object.
    services.spanish = application.LanguageCode() == QLatin1String("ESP");
    services.messages = &messages;
    return services;
}

} // namespace tess
