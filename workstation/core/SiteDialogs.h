#pragma once

#include <QString>

class QWidget;

namespace tess {

class Session;

// How the site creation wizard ended. The empty-site method hands over to the site record
// dialog instead of creating anything itself.
enum class SiteWizardResult { Created, DescribeInRecordDialog, Cancelled };
// How the site record dialog and the site selection dialog ended.
enum class SiteDialogResult { Accepted, Cancelled };
// What the import warning asks when the imported site exists already.
enum class ImportWarningChoice { ReplaceExisting, AddAsAnotherSite, Cancelled };

// A site as the dialogs hand it over: its name and its database file name (SITES.BASE).
struct SiteChoice {
    QString name;
    QString databaseFile;
};

// The site dialogs the site life cycle runs, each modal and owned by `owner` (the home
// window). The real dialogs live with the site database module; until they are plugged in the
// home window uses `PlaceholderSiteDialogs`.
class SiteDialogs {
public:
    virtual ~SiteDialogs() = default;

    // The site creation wizard; on `Created`, `site` holds the name and the new database file.
    virtual SiteWizardResult RunSiteWizard(QWidget* owner, SiteChoice& site) = 0;
    // The site record dialog: a new site when `site.databaseFile` is empty, else the record of
    // that file. On `Accepted` the dialog has stored the record, and `site` holds the (possibly
    // new) name and the database file.
    virtual SiteDialogResult EditSiteRecord(QWidget* owner, Session* session, SiteChoice& site) = 0;
    // The site selection; on `Accepted`, `site` holds the chosen site.
    virtual SiteDialogResult SelectSite(QWidget* owner, SiteChoice& site) = 0;
    // The warning shown when an imported site exists already.
    virtual ImportWarningChoice ShowImportWarning(QWidget* owner) = 0;
};

} // namespace tess
