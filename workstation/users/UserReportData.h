#pragma once

#include "workstation/users/UserReportQueries.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <array>

namespace tess {

// One line of the user list report.
struct UserListReportRow {
    qint32 number = 0;
    QString surname;
    QString firstName;
    QString label;
    QString family;
    QVariant status;
};

struct UserSheetIdentifier {
    QString number;
    QVariant type;
    QVariant status;
};

// The standard or the crisis access profile of a user.
struct UserSheetProfile {
    QVariant schedule; // UTI_REST_HORAIRE(_CRISE)
    QString scheduleLabel;
    QVariant readers; // UTI_LECTEURS(_CRISE)
    QString mainGroup;
    QString additionalGroup;
    QVariant lifts; // UTI_ASCENSEURS(_CRISE)
    QString liftGroup;
};

// What the user sheet prints of one user, the site's free-field captions and his sectors.
struct UserSheet {
    bool found = false; // false: no such user, or outside the operator's sectors
    qint32 number = 0;
    QString label;
    QVariant status;
    QDateTime validFrom;
    QDateTime expiry;
    QString accessMode; // BADG_CODE
    std::array<UserSheetIdentifier, 3> identifiers;
    QString identifierDetail;
    QString antiPassback;
    QString companion;
    QString surname;
    QString firstName;
    QImage photo;
    QStringList freeFields{QString(), QString(), QString(), QString(), QString()};
    QString family;
    UserSheetProfile standard;
    QVariant crisisStatus;
    UserSheetProfile crisis;
    QStringList freeFieldCaptions{QString(), QString(), QString(), QString(), QString()};
    QStringList sectors;
};

// The reads of the user reports on the site connection. A failed read throws `TessalineError`
// with the database's message: the application's handler shows it.
class UserReportData {
public:
    static QList<UserListReportRow> ReadList(QSqlDatabase& db, const ReportStatement& statement);
    // `SITE` of the site's row, empty without one.
    static QString ReadSiteName(QSqlDatabase& db);
    static UserSheet ReadSheet(QSqlDatabase& db, const UserSheetStatements& statements);
};

} // namespace tess
