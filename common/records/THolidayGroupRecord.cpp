/*
 * Packs a holiday group with its periods into one record body and stores a received one, by
 * filling in the steps its base class leaves to it. For sending, BodyFor reads the periods of the
 * whole table once, splits them by group and hands the group's share to BodyFromRows. For
 * receiving, RowFromBody yields the group's own columns, while StoreMembers replaces the periods
 * in a transaction on the member connection. CloseMembers drops the cached periods, so the next
 * BodyFor that has a row reads them afresh.
 */
#include "common/records/THolidayGroupRecord.h"

#include "common/records/TRecordTransaction.h"

#include "common/records/RecordPacking.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordRowWriter.h"

namespace tess {

namespace {

// A NULL or invalid date gives empty text; 1 May 2024 gives "01/05/2024".
QByteArray DateText(const QVariant& value) {
    if (value.isNull())
        return {};
    return value.toDate().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
}

// Tells an absent date from an impossible one, which HolidayDate returns alike as an invalid
// QDate.
bool AllZero(const TRecordBody& body, int offset) {
    return body.Byte(offset) == 0 && body.Byte(offset + 1) == 0 && body.Byte(offset + 2) == 0;
}

} // namespace

const TNumberedTableRecord::Kind& THolidayGroupRecord::HolidayKind() {
    static const Kind kind{Code,     Count,     1,   "T_JOURS_FERIES_FER", "FER_ID", "FER_LIBELLE",
                           "Ferie ", InfoIndex, true};
    return kind;
}

QString THolidayGroupRecord::Query() {
    return QStringLiteral("SELECT FER_ID, FER_LIBELLE, FER_VALIDE, FER_SOCIETE"
                          " FROM T_JOURS_FERIES_FER ORDER BY FER_ID");
}

QString THolidayGroupRecord::PeriodQuery() {
    return QStringLiteral("SELECT FER_ID, PAF_DEBUT, PAF_FIN, PAF_REP FROM T_PAS_FERIES_PAF"
                          " ORDER BY FER_ID, PAF_DEBUT, PAF_FIN");
}

TRecordBody THolidayGroupRecord::DefaultBody() {
    return TRecordBody(Length);
}

TRecordBody THolidayGroupRecord::BodyFromRows(const TRecordRow& row, const TRecordRows& periods) {
    TRecordBody body = DefaultBody();
    body.PutLetter(0, row.value(QStringLiteral("FER_VALIDE")));
    body.PutText(LabelOffset, LabelWidth, row.value(QStringLiteral("FER_LIBELLE")));
    body.PutSectorMask(SectorOffset, row.value(QStringLiteral("FER_SOCIETE")));
    int placed = 0;
    for (const TRecordRow& period : periods) {
        // The twentieth period ends exactly at the body's last byte (22 + 7 × 20 = 162), so
        // another one would not fit.
        if (placed == Periods)
            break;
        // With two periods placed, the next starts at 36: start in 36 to 38, end in 39 to 41,
        // repetition in 42.
        const int at = PeriodsOffset + PeriodSize * placed;
        RecordPacking::ParseHolidayDate(DateText(period.value(QStringLiteral("PAF_DEBUT"))),
                                        body.Data(), at);
        RecordPacking::ParseHolidayDate(DateText(period.value(QStringLiteral("PAF_FIN"))),
                                        body.Data(), at + 3);
        body.PutByte(at + 6, period.value(QStringLiteral("PAF_REP")));
        ++placed;
    }
    return body;
}

QDate THolidayGroupRecord::HolidayDate(const TRecordBody& body, int offset) {
    if (AllZero(body, offset))
        return {};
    return QDate(2000 + body.Byte(offset), body.Byte(offset + 1), body.Byte(offset + 2));
}

THolidayGroupRecord::THolidayGroupRecord(QSqlDatabase db, QSqlDatabase memberDb)
    : TNumberedTableRecord(HolidayKind(), db), memberDb_(memberDb.isValid() ? memberDb : db) {}

TRecordBody THolidayGroupRecord::BodyFor(int number, const TRecordRow* row) {
    if (!row)
        return DefaultBody();
    // A flag is used rather than a test for an empty map, because a table without periods would
    // otherwise be queried again for each group.
    if (!periodsOpen_) {
        for (const TRecordRow& period :
             TRecordRowSet::Read(Database(), PeriodQuery(), {}, InfoIndex))
            periodsByGroup_[period.value(QStringLiteral("FER_ID")).toInt()].append(period);
        periodsOpen_ = true;
    }
    return BodyFromRows(*row, periodsByGroup_.value(number));
}

TRecordRow THolidayGroupRecord::RowFromBody(const TRecordBody& body) const {
    return {
        {QStringLiteral("FER_VALIDE"), body.Letter(0)},
        {QStringLiteral("FER_LIBELLE"), body.Text(LabelOffset, LabelWidth)},
        {QStringLiteral("FER_SOCIETE"), static_cast<qlonglong>(body.SectorMask(SectorOffset))},
    };
}

void THolidayGroupRecord::StoreMembers(int number, const TRecordBody& body) {
    // The periods are replaced as a whole: a refused delete or insert keeps the group's
    // previous periods rather than leaving it with some of them, or none.
    TRecordTransaction transaction(memberDb_, InfoIndex);
    try {
        TRecordRowWriter(memberDb_, InfoIndex)
            .Execute(QStringLiteral("DELETE FROM T_PAS_FERIES_PAF WHERE FER_ID = ?"), {number});
        for (int i = 0; i < Periods; ++i) {
            // Only the start date decides: a slot without one is passed over, whatever its other
            // bytes hold, and later slots are still read.
            if (!AllZero(body, PeriodsOffset + PeriodSize * i))
                InsertPeriod(number, i, body);
        }
        // Committing inside the try lets a TRecordError from the commit take the same rollback and
        // report as one from a statement.
        transaction.Commit();
    } catch (const TRecordError& e) {
        transaction.Rollback();
        MutableReport().Add(
            InfoIndex,
            QStringLiteral("periods of group %1 kept as they were: %2").arg(number).arg(e.Detail()),
            {TRecordSubject::Kind::HolidayGroup, number});
    }
}

void THolidayGroupRecord::InsertPeriod(int number, int period, const TRecordBody& body) {
    const int at = PeriodsOffset + PeriodSize * period;
    const QDate start = HolidayDate(body, at);
    // Kept apart from end, since both three zero bytes and an impossible date such as 24, 2, 30
    // make end invalid: the first is an open period, the second is reported and skipped.
    const bool open = AllZero(body, at + 3);
    const QDate end = HolidayDate(body, at + 3);
    const QString where = QStringLiteral("period %1 of group %2").arg(period + 1).arg(number);
    if (!start.isValid() || (!open && !end.isValid())) {
        MutableReport().Add(InfoIndex, where + QStringLiteral(": no date"),
                            {TRecordSubject::Kind::HolidayGroup, number, period + 1});
        // Returning instead of throwing keeps the transaction going, so the group's other periods
        // are still stored.
        return;
    }
    // A period without end keeps a NULL end, as the editors leave it; the NULL is written in
    // the statement, since the driver sends a bound NULL date as a value.
    const QString sql =
        open ? QStringLiteral("INSERT INTO T_PAS_FERIES_PAF (FER_ID, PAF_DEBUT, PAF_FIN, PAF_REP)"
                              " VALUES (?, ?, NULL, ?)")
             : QStringLiteral("INSERT INTO T_PAS_FERIES_PAF (FER_ID, PAF_DEBUT, PAF_FIN, PAF_REP)"
                              " VALUES (?, ?, ?, ?)");
    QVariantList values{number, start};
    if (!open)
        values << end;
    values << body.Byte(at + 6);
    TRecordRowWriter(memberDb_, InfoIndex).Execute(sql, values);
}

void THolidayGroupRecord::CloseMembers() {
    periodsByGroup_.clear();
    // Both must be reset together: a cleared map with the flag still set would send groups without
    // periods.
    periodsOpen_ = false;
}

} // namespace tess
