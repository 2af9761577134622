#pragma once

#include <QDateTime>
#include <QString>
#include <array>

namespace tess {

// The one row of a site database's `SITES` table as the site record dialog edits it. `VERSION`
// is not part of it: the schema upgrade owns that column.
struct SiteRecord {
    static constexpr int FreeFieldCount = 5;

    QString Site;                              // SITE
    QString Client;                            // NOM_CLIENT
    QString Adresse1;                          // ADRESSE1
    QString Adresse2;                          // ADRESSE2
    QString CodePostal;                        // CODE_POSTAL
    QString Ville;                             // VILLE
    QString Telephone;                         // TELEPHONE
    QString Mail;                              // MEL
    std::array<QString, FreeFieldCount> Libre; // LIBRE01 to LIBRE05, the free-field labels
    QString EventSound;                        // EVENT_SOUND
    // DATE_CREATION, the key the application database's row shares; null until known.
    QDateTime CreationTimeStamp;
};

} // namespace tess
