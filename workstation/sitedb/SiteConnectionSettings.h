#pragma once

#include <QString>

namespace tess {

// What `TdmSite` needs of the application's database settings, handed over at every use so
// that a change made in the database dialog applies to the next open. The workstation fills it
// from `TdmApplication::GetDatabaseSettings` (whose folder already carries the server prefix),
// `TdmApplication::DecryptPassword` and `TdmApplication::LanguageOffset`; tests fill it
// directly.
struct SiteConnectionSettings {
    // Server prefix ("host/port:", empty for the embedded engine) followed by the data folder.
    QString location;
    QString user;
    // The deciphered password. It stays in memory only, for the connections of the open site.
    QString password;
    // 0 French, 1000 Spanish: language of the default labels of a new site.
    int languageOffset = 0;
};

} // namespace tess
