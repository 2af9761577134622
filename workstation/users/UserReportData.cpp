/*
 * Runs the report statements and copies their rows into plain structs for the report builders. The
 * user columns are read by position, so the indexes here and the select lists of the statements
 * must change together. The site row is read by column name. A failed select throws, so callers
 * never receive a partly filled result. A sheet takes up to three reads in order: the user, the
 * site's captions, then the user's sectors.
 */
#include "workstation/users/UserReportData.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSqlQuery>

namespace tess {

namespace {

using Support = SiteOperationSupport;

// Runs a select and hands its rows to `reader`; a failure throws.
void Select(QSqlDatabase& db, const QString& sql, const QVariantList& values,
            const Support::RowReader& reader) {
    QSqlQuery query(db);
    // Rows are visited once and in order, so Qt need not cache them for moving back.
    query.setForwardOnly(true);
    // The database's message is preferred; when it is blank the exception carries the statement
    // instead, so the error text is never empty.
    if (Support::Select(query, sql, values, reader) != Support::Success) {
        const QString message = query.lastError().text();
        throw TessalineError(message.trimmed().isEmpty() ? QStringLiteral("SQL: ") + sql : message);
    }
}

QString Text(const QSqlQuery& q, int column) {
    return q.value(column).toString();
}

// A profile from its columns: the restriction, reader and lift codes, then the labels of the
// schedule, the main and additional reader groups and the lift group.
UserSheetProfile Profile(const QSqlQuery& q, int restriction, int readers, int lifts,
                         int scheduleLabel, int mainGroup, int additionalGroup, int liftGroup) {
    // The codes stay QVariant, which keeps null distinct from 0. The labels are text, so a label
    // whose join found no row becomes an empty string.
    UserSheetProfile profile;
    profile.schedule = q.value(restriction);
    profile.readers = q.value(readers);
    profile.lifts = q.value(lifts);
    profile.scheduleLabel = Text(q, scheduleLabel);
    profile.mainGroup = Text(q, mainGroup);
    profile.additionalGroup = Text(q, additionalGroup);
    profile.liftGroup = Text(q, liftGroup);
    return profile;
}

} // namespace

QList<UserListReportRow> UserReportData::ReadList(QSqlDatabase& db,
                                                  const ReportStatement& statement) {
    QList<UserListReportRow> rows;
    Select(db, statement.sql, statement.values, [&rows](const QSqlQuery& q) {
        UserListReportRow row;
        // Columns 0 to 5 follow the order of kListSelect.
        row.number = q.value(0).toInt();
        row.surname = Text(q, 1);
        row.firstName = Text(q, 2);
        row.label = Text(q, 3);
        row.family = Text(q, 4);
        row.status = q.value(5);
        rows.append(row);
        return true;
    });
    return rows;
}

QString UserReportData::ReadSiteName(QSqlDatabase& db) {
    QString name;
    Select(db, SiteRowStatement(), {}, [&name](const QSqlQuery& q) {
        name = q.value(QStringLiteral("SITE")).toString();
        // False ends the reading after the first row; true, as in ReadList, asks for the next one.
        return false;
    });
    return name;
}

UserSheet UserReportData::ReadSheet(QSqlDatabase& db, const UserSheetStatements& statements) {
    UserSheet sheet;
    Select(db, statements.sheet.sql, statements.sheet.values, [&sheet](const QSqlQuery& q) {
        sheet.found = true;
        sheet.number = q.value(0).toInt();
        sheet.label = Text(q, 1);
        sheet.status = q.value(2);
        sheet.validFrom = q.value(3).toDateTime();
        sheet.expiry = q.value(4).toDateTime();
        // Arguments are column positions in kSheetSelect. The codes sit near the front (5, 6, 9)
        // and the joined labels near the end (41, 43, 44, 47). The group ids between the codes are
        // skipped because the sheet uses their labels.
        sheet.standard = Profile(q, 5, 6, 9, 41, 43, 44, 47);
        sheet.crisisStatus = q.value(11);
        sheet.crisis = Profile(q, 12, 13, 16, 42, 45, 46, 48);
        sheet.accessMode = Support::TrimmedChar(q.value(18));
        // The select lists three numbers, then three types, then three statuses. For i = 1 the
        // columns are 20, 23 and 26.
        for (int i = 0; i < 3; ++i) {
            sheet.identifiers[i].number = Text(q, 19 + i);
            sheet.identifiers[i].type = q.value(22 + i);
            sheet.identifiers[i].status = q.value(25 + i);
        }
        sheet.identifierDetail = Text(q, 28);
        sheet.antiPassback = Support::TrimmedChar(q.value(30));
        sheet.companion = Text(q, 31);
        sheet.surname = Text(q, 32);
        sheet.firstName = Text(q, 33);
        // Without photo data the image stays null; fromData also gives a null image for bytes it
        // cannot decode.
        const QByteArray photo = q.value(34).toByteArray();
        if (!photo.isEmpty())
            sheet.photo = QImage::fromData(photo);
        // Assigning by index works because the struct creates the list with five empty strings.
        // Columns 35 to 39 fill them.
        for (int i = 0; i < 5; ++i)
            sheet.freeFields[i] = Text(q, 35 + i);
        sheet.family = Text(q, 40);
        return false;
    });
    // A user the operator may not see gives an empty sheet: nothing of him is read further.
    if (!sheet.found)
        return sheet;
    Select(db, SiteRowStatement(), {}, [&sheet](const QSqlQuery& q) {
        // The captions are numbered from 1, so i = 0 reads LIBRE01 and i = 4 reads LIBRE05.
        // Without a site row they stay empty.
        for (int i = 0; i < 5; ++i)
            sheet.freeFieldCaptions[i] = q.value(QStringLiteral("LIBRE0%1").arg(i + 1)).toString();
        return false;
    });
    Select(db, statements.sectors.sql, statements.sectors.values, [&sheet](const QSqlQuery& q) {
        sheet.sectors << Text(q, 0);
        return true;
    });
    return sheet;
}

} // namespace tess
