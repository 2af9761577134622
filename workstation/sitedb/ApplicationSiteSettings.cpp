/*
 * Builds the settings in a fixed order: the password is deciphered in place, so it has to be read
 * before DecryptPassword runs.
 */
#include "workstation/sitedb/ApplicationSiteSettings.h"

#include "workstation/core/TdmApplication.h"

namespace tess {

SiteConnectionSettings ApplicationSiteSettings(TdmApplication& application) {
    SiteConnectionSettings settings;
    application.GetDatabaseSettings(settings.user, settings.password, settings.location);
    application.DecryptPassword(settings.password);
    settings.languageOffset = application.LanguageOffset();
    return settings;
}

} // namespace tess
