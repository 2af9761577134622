#pragma once

#include "workstation/core/SiteDialogs.h"

#include <functional>

namespace tess {

class MessageSink;
class TdmApplication;
class TdmSite;

// The site dialogs of this module behind the site life cycle's `SiteDialogs`: the site record
// dialog (`TdlgSiteCreation`), the site selection (`TdlgSiteSelection`) and the import warning
// (`TdlgSiteWarningImporter`). The site creation wizard is handed in as a runner, so that the
// workstation plugs it where it is built.
class SiteModuleDialogs : public SiteDialogs {
public:
    using WizardRunner = std::function<SiteWizardResult(QWidget* owner, SiteChoice& site)>;

    // The modules and the sink outlive this object. Without a runner the wizard is not run
    // (Cancelled).
    SiteModuleDialogs(TdmApplication& application, TdmSite& site, MessageSink& messages,
                      WizardRunner wizard = {});

    SiteWizardResult RunSiteWizard(QWidget* owner, SiteChoice& site) override;
    SiteDialogResult EditSiteRecord(QWidget* owner, Session* session, SiteChoice& site) override;
    SiteDialogResult SelectSite(QWidget* owner, SiteChoice& site) override;
    ImportWarningChoice ShowImportWarning(QWidget* owner) override;

private:
    TdmApplication& application_;
    TdmSite& site_;
    MessageSink& messages_;
    WizardRunner wizard_;
};

} // namespace tess
