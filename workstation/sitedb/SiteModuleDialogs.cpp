/*
 * Runs the site module's dialogs modally and turns the way each one ends into a result for the
 * caller. The record and selection dialogs write to the caller's site choice only after OK, so a
 * cancel leaves it as it was. The wizard is a function supplied at construction, and its answer is
 * passed on unchanged.
 */
#include "workstation/sitedb/SiteModuleDialogs.h"

#include "workstation/sitedb/ModalResult.h"
#include "workstation/sitedb/TdlgSiteCreation.h"
#include "workstation/sitedb/TdlgSiteSelection.h"
#include "workstation/sitedb/TdlgSiteWarningImporter.h"

namespace tess {

SiteModuleDialogs::SiteModuleDialogs(TdmApplication& application, TdmSite& site,
                                     MessageSink& messages, WizardRunner wizard)
    : application_(application), site_(site), messages_(messages), wizard_(std::move(wizard)) {}

SiteWizardResult SiteModuleDialogs::RunSiteWizard(QWidget* owner, SiteChoice& site) {
    // Without a wizard function the call counts as cancelled.
    return wizard_ ? wizard_(owner, site) : SiteWizardResult::Cancelled;
}

SiteDialogResult SiteModuleDialogs::EditSiteRecord(QWidget* owner, Session* session,
                                                   SiteChoice& site) {
    TdlgSiteCreation dialog(owner, session, application_, site_, messages_);
    dialog.DatabaseFileName = site.databaseFile;
    // Every other ending, such as Cancel (2) or Close (8), is reported as cancelled.
    if (dialog.exec() != static_cast<int>(ModalResult::Ok))
        return SiteDialogResult::Cancelled;
    site.name = dialog.edSite->text();
    site.databaseFile = dialog.DatabaseFileName;
    return SiteDialogResult::Accepted;
}

SiteDialogResult SiteModuleDialogs::SelectSite(QWidget* owner, SiteChoice& site) {
    TdlgSiteSelection dialog(owner, application_, messages_);
    if (dialog.exec() != static_cast<int>(ModalResult::Ok))
        return SiteDialogResult::Cancelled;
    site.name = dialog.SelectedSiteName;
    site.databaseFile = dialog.SelectedDatabaseFileName;
    return SiteDialogResult::Accepted;
}

ImportWarningChoice SiteModuleDialogs::ShowImportWarning(QWidget* owner) {
    TdlgSiteWarningImporter dialog(owner);
    if (dialog.exec() != static_cast<int>(ModalResult::Ok))
        return ImportWarningChoice::Cancelled;
    // Any item other than AddToList means replacing, so a further item in the dialog would need
    // its own case here.
    return dialog.ItemIndex() == TdlgSiteWarningImporter::AddToList
               ? ImportWarningChoice::AddAsAnotherSite
               : ImportWarningChoice::ReplaceExisting;
}

} // namespace tess
