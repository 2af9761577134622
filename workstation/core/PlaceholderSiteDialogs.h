#pragma once

#include "workstation/core/SiteDialogs.h"

namespace tess {

class MessageSink;

// Stands in for the site dialogs until they are plugged in: each says that it is not available
// yet and ends as cancelled, so that no site is created, opened or changed.
class PlaceholderSiteDialogs : public SiteDialogs {
public:
    explicit PlaceholderSiteDialogs(MessageSink& messages) : messages_(messages) {}

    SiteWizardResult RunSiteWizard(QWidget* owner, SiteChoice& site) override;
    SiteDialogResult EditSiteRecord(QWidget* owner, Session* session, SiteChoice& site) override;
    SiteDialogResult SelectSite(QWidget* owner, SiteChoice& site) override;
    ImportWarningChoice ShowImportWarning(QWidget* owner) override;

private:
    MessageSink& messages_;
};

} // namespace tess
