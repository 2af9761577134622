#pragma once

#include "workstation/sitedb/SiteConnectionSettings.h"

namespace tess {

class TdmApplication;

// The site connection settings of the workstation, read from the application module at each
// call so that a change of the machine's settings applies to the next use: the location (server
// prefix and data folder) and the user of `TdmApplication::GetDatabaseSettings`, the password
// deciphered, the language offset.
SiteConnectionSettings ApplicationSiteSettings(TdmApplication& application);

} // namespace tess
