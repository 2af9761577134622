#pragma once

#include "common/records/TRecordRow.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace tess {

// What the identity page of the user editor holds at a save.
struct UserIdentityInput {
    QString label;
    std::optional<qint32> family;      // FAM_ID of the selected family
    int status = 1;                    // the index of the status list (UTI_STATUT)
    std::optional<qint32> accompanist; // NUMERO of the selected accompanying user
    bool startChecked = false;
    QDate startDate;
    QTime startTime;
    bool endChecked = false;
    QDate endDate;
    QTime endTime;
};

// What one access profile (standard or crisis) holds at a save: the indexes of its three mode
// lists and the ids of the entries selected in its value lists.
struct UserProfileInput {
    int restriction = 0; // 0 none, 1 the family's, 2 the reader groups', 3 one user schedule
    std::optional<qint32> schedule;
    int readers = 0; // 0 every reader, 1 the family's, 2 the main and additional groups
    std::optional<qint32> mainGroup;
    std::optional<qint32> additionalGroup; // a group past "Aucun"
    int lifts = 0;                         // 0 none, 1 the family's, 2 one lift group
    std::optional<qint32> liftGroup;
};

// The outcome of the checks: the `lstTextes` to show and where, when a check failed.
struct UserCheckResult {
    bool passed = true;
    int text = 5; // "Erreur d'enregistrement des données" until a check names its own
    int page = -1;
    int profilePage = -1;
};

// The rules of the user row at a save, without a screen: each check of a part writes its
// columns; a failing check replaces the text and lets the later checks of its part run, so the
// text shown is the one of the last failing check. A failed identity part skips the access
// part. Also the moments of the validity dates and the controller record of a saved row.
class UserRowRules {
public:
    static constexpr int IdentityPage = 0;
    static constexpr int AccessPage = 1;
    static constexpr int StandardProfile = 0;
    static constexpr int CrisisProfile = 1;
    // lstTextes of the checks.
    static constexpr int TextNoLabel = 7;
    static constexpr int TextNotAscii = 8;
    static constexpr int TextBadDates = 103;
    static constexpr int TextBadSchedule = 110;
    static constexpr int TextNoAccompanist = 124;
    static constexpr int TextBadReaderGroup = 166;
    static constexpr int TextBadLiftGroup = 169;
    // The status that needs an accompanying user.
    static constexpr int StatusAccompanied = 3;
    // A user without family belongs to family 1.
    static constexpr qint32 NoFamily = 1;
    static constexpr int ScheduleBase = 100;

    // Runs the checks and writes the columns they own into `row`.
    static UserCheckResult Apply(const UserIdentityInput& identity,
                                 const UserProfileInput& standard, const UserProfileInput& crisis,
                                 TRecordRow& row);
    // The columns `Apply` writes.
    static QStringList Columns();
    // A date with the hour and minute of a time, seconds 0; midnight becomes 00:01.
    static QDateTime Moment(const QDate& date, const QTime& time);
    // The 108-byte user record of a row (head 04 0C, index NUMERO - 1, body length 102).
    static QByteArray RecordFrame(const TRecordRow& row);

private:
    static void CheckIdentity(const UserIdentityInput& identity, TRecordRow& row,
                              UserCheckResult& result);
    static void CheckAccess(const UserProfileInput& standard, const UserProfileInput& crisis,
                            TRecordRow& row, UserCheckResult& result);
};

} // namespace tess
