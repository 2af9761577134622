/*
 * Checks what the user editor holds at a save and turns it into column values of the user row. The
 * identity part runs first and the access part only when it passed; both write straight into the
 * caller's row and report through one shared result. Because a later failure overwrites an earlier
 * one, the order of the checks decides which message is shown. A failed run leaves the row partly
 * written, so its values count only when the result has passed.
 */
#include "workstation/users/UserRowRules.h"

#include "common/TextHelpers.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TUserRecord.h"

namespace tess {

namespace {

// Nulls that still carry their type, integer here and date-time below, written to clear a column.
const QVariant kEmpty(QMetaType::fromType<qint32>());
const QVariant kNoMoment(QMetaType::fromType<QDateTime>());

// The column names of one profile: the crisis twins end in "_CRISE".
QString Column(const char* name, bool crisis) {
    return QString::fromLatin1(name) + (crisis ? QStringLiteral("_CRISE") : QString());
}

// One failed check: its text and place replace those of the checks before it.
void Fail(UserCheckResult& result, int text, int page, int profilePage = -1) {
    result.passed = false;
    result.text = text;
    result.page = page;
    // Identity failures pass no profile, which leaves the result's `profilePage` at -1.
    if (profilePage >= 0)
        result.profilePage = profilePage;
}

void CheckReaders(const UserProfileInput& profile, bool crisis, TRecordRow& row,
                  UserCheckResult& result) {
    const int profilePage = crisis ? UserRowRules::CrisisProfile : UserRowRules::StandardProfile;
    row[Column("UTI_LECTEURS", crisis)] = profile.readers;
    // Any mode but 2 clears both groups, so ids from an earlier choice don't stay in the row.
    if (profile.readers != 2) {
        row[Column("GRL_PRINCIPAL", crisis)] = kEmpty;
        row[Column("GRL_ADDITIONNEL", crisis)] = kEmpty;
        return;
    }
    // Only the main group is required; a missing additional group is stored as null. On failure
    // the mode is already written while both group columns keep their former values.
    if (!profile.mainGroup) {
        Fail(result, UserRowRules::TextBadReaderGroup, UserRowRules::AccessPage, profilePage);
        return;
    }
    row[Column("GRL_PRINCIPAL", crisis)] = *profile.mainGroup;
    row[Column("GRL_ADDITIONNEL", crisis)] =
        profile.additionalGroup ? QVariant(*profile.additionalGroup) : kEmpty;
}

void CheckRestriction(const UserProfileInput& profile, bool crisis, TRecordRow& row,
                      UserCheckResult& result) {
    const QString column = Column("UTI_REST_HORAIRE", crisis);
    // Modes 0 to 2 are stored as they are. Any other mode needs a schedule and is stored as 100
    // plus its id, so schedule 7 becomes 107 and can't be confused with a mode.
    if (profile.restriction >= 0 && profile.restriction <= 2) {
        row[column] = profile.restriction;
        return;
    }
    if (!profile.schedule) {
        Fail(result, UserRowRules::TextBadSchedule, UserRowRules::AccessPage,
             crisis ? UserRowRules::CrisisProfile : UserRowRules::StandardProfile);
        return;
    }
    row[column] = UserRowRules::ScheduleBase + *profile.schedule;
}

void CheckLifts(const UserProfileInput& profile, bool crisis, TRecordRow& row,
                UserCheckResult& result) {
    row[Column("UTI_ASCENSEURS", crisis)] = profile.lifts;
    const QString group = crisis ? QStringLiteral("GRA_ID_CRISE") : QStringLiteral("GRA_ID");
    // Same pattern as the reader groups: the group column is cleared unless mode 2 uses it.
    if (profile.lifts != 2) {
        row[group] = kEmpty;
        return;
    }
    if (!profile.liftGroup) {
        Fail(result, UserRowRules::TextBadLiftGroup, UserRowRules::AccessPage,
             crisis ? UserRowRules::CrisisProfile : UserRowRules::StandardProfile);
        return;
    }
    row[group] = *profile.liftGroup;
}

} // namespace

QDateTime UserRowRules::Moment(const QDate& date, const QTime& time) {
    // Seconds are dropped, so 14:35:20 becomes 14:35:00; an invalid time counts as 00:00 and so
    // ends up as 00:01.
    QTime minute(time.isValid() ? time.hour() : 0, time.isValid() ? time.minute() : 0);
    // Midnight is kept one minute later: the controller reads 00:00 as no time at all.
    if (minute == QTime(0, 0))
        minute = QTime(0, 1);
    return QDateTime(date, minute);
}

void UserRowRules::CheckIdentity(const UserIdentityInput& identity, TRecordRow& row,
                                 UserCheckResult& result) {
    if (identity.label.isEmpty())
        Fail(result, TextNoLabel, IdentityPage);
    else if (!IsAsciiText(identity.label))
        Fail(result, TextNotAscii, IdentityPage);
    else
        row[QStringLiteral("UTI_LIBELLE")] = identity.label;

    row[QStringLiteral("FAM_ID")] = identity.family.value_or(NoFamily);
    row[QStringLiteral("UTI_STATUT")] = identity.status;
    if (identity.status == StatusAccompanied) {
        if (identity.accompanist)
            row[QStringLiteral("ACCOMPAGNE")] = *identity.accompanist;
        else
            Fail(result, TextNoAccompanist, IdentityPage);
    } else {
        // Another status drops the accompanying user the row may still hold.
        row[QStringLiteral("ACCOMPAGNE")] = kEmpty;
    }

    const QDateTime start = Moment(identity.startDate, identity.startTime);
    const QDateTime end = Moment(identity.endDate, identity.endTime);
    // The order matters only when both bounds are checked, and equal moments fail. The comparison
    // uses the adjusted moments: 00:00 and 00:01 on the same day both become 00:01 and are
    // refused.
    if (identity.startChecked && identity.endChecked && !(start < end)) {
        Fail(result, TextBadDates, IdentityPage);
        return;
    }
    // An unchecked bound is stored as null, whatever date its input holds.
    row[QStringLiteral("DATE_VALIDE")] = identity.startChecked ? QVariant(start) : kNoMoment;
    row[QStringLiteral("DATE_EXPIRE")] = identity.endChecked ? QVariant(end) : kNoMoment;
}

void UserRowRules::CheckAccess(const UserProfileInput& standard, const UserProfileInput& crisis,
                               TRecordRow& row, UserCheckResult& result) {
    // The last failure wins, so this order is visible to the user. With both a schedule and a main
    // group missing, the standard profile reports the schedule (110), but the crisis profile,
    // which checks its readers later, reports the reader group (166).
    CheckReaders(standard, false, row, result);
    CheckRestriction(standard, false, row, result);
    CheckLifts(standard, false, row, result);
    CheckRestriction(crisis, true, row, result);
    CheckReaders(crisis, true, row, result);
    CheckLifts(crisis, true, row, result);
}

UserCheckResult UserRowRules::Apply(const UserIdentityInput& identity,
                                    const UserProfileInput& standard,
                                    const UserProfileInput& crisis, TRecordRow& row) {
    UserCheckResult result;
    CheckIdentity(identity, row, result);
    if (!result.passed)
        return result;
    CheckAccess(standard, crisis, row, result);
    return result;
}

// Must stay in step with the checks above: 6 identity columns, 5 for each of the two profiles and
// 2 lift groups make 18.
QStringList UserRowRules::Columns() {
    QStringList columns{QStringLiteral("UTI_LIBELLE"), QStringLiteral("FAM_ID"),
                        QStringLiteral("UTI_STATUT"),  QStringLiteral("ACCOMPAGNE"),
                        QStringLiteral("DATE_VALIDE"), QStringLiteral("DATE_EXPIRE")};
    for (const bool crisis : {false, true})
        for (const char* name : {"UTI_LECTEURS", "GRL_PRINCIPAL", "GRL_ADDITIONNEL",
                                 "UTI_REST_HORAIRE", "UTI_ASCENSEURS"})
            columns << Column(name, crisis);
    columns << QStringLiteral("GRA_ID") << QStringLiteral("GRA_ID_CRISE");
    return columns;
}

QByteArray UserRowRules::RecordFrame(const TRecordRow& row) {
    // Numbers start at 1 and record indexes at 0, so user 1 goes to index 0.
    const int number = row.value(QStringLiteral("NUMERO")).toInt();
    return TRecordFrame::Build(TUserRecord::Code, number - 1, TUserRecord::BodyFromRow(row));
}

} // namespace tess
