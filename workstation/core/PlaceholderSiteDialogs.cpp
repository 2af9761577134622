/*
 * Answers each site dialog request with the same message and a cancelled result. The `SiteChoice`
 * arguments are left unnamed and untouched, so a caller finds its site as it passed it and must
 * take the cancelled path.
 */
#include "workstation/core/PlaceholderSiteDialogs.h"

#include "common/platform/MessageSink.h"
#include "workstation/core/PlaceholderWindows.h"

namespace tess {

SiteWizardResult PlaceholderSiteDialogs::RunSiteWizard(QWidget*, SiteChoice&) {
    messages_.Information(PlaceholderText);
    return SiteWizardResult::Cancelled;
}

SiteDialogResult PlaceholderSiteDialogs::EditSiteRecord(QWidget*, Session*, SiteChoice&) {
    messages_.Information(PlaceholderText);
    return SiteDialogResult::Cancelled;
}

SiteDialogResult PlaceholderSiteDialogs::SelectSite(QWidget*, SiteChoice&) {
    messages_.Information(PlaceholderText);
    return SiteDialogResult::Cancelled;
}

ImportWarningChoice PlaceholderSiteDialogs::ShowImportWarning(QWidget*) {
    messages_.Information(PlaceholderText);
    return ImportWarningChoice::Cancelled;
}

} // namespace tess
