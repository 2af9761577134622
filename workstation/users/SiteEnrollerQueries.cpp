/*
 * Reads what enrolling at a reader needs from the site database. The parts are meant to be
 * chained: `ReadReaders` gives the reader numbers, `LastEventId` marks where the event log stands,
 * and `NextEnrolEvent` then looks for a later event of the chosen reader.
 */
#include "workstation/users/SiteEnrollerQueries.h"

#include "workstation/sitedb/SiteOperationSupport.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace tess {

int SiteEnrollerQueries::ReadReaders(QSqlDatabase db, bool sectorFilter, const SiteOperator& op,
                                     QVector<EnrollerReader>& readers) {
    readers.clear();
    const bool filtered = sectorFilter && !op.SeesEverySector();
    QSqlQuery query(db);
    return SiteOperationSupport::Select(
        query, "select NUM_LECT, LIBELLE, VALIDE, SOCIETE from LECTEURS order by LIBELLE", {},
        [&](const QSqlQuery& row) {
            // Only "N" hides a reader, with or without blanks around it; a null or other value
            // leaves it in.
            if (row.value(2).toString().trimmed() == QLatin1String("N"))
                return true;
            // Goes through 64 bits and unsigned so that the top sector survives: 4294967295 and -1
            // both give a mask with all 32 bits set.
            const qint32 sectors = qint32(quint32(row.value(3).toLongLong()));
            if (filtered && (sectors & op.sectorMask) == 0)
                return true;
            readers.push_back({row.value(0).toInt(), row.value(1).toString()});
            return true;
        });
}

// An empty event table leaves `id` at 0, which can be passed on as `after`.
int SiteEnrollerQueries::LastEventId(QSqlDatabase db, qint64& id) {
    id = 0;
    QSqlQuery query(db);
    return SiteOperationSupport::Select(
        query, "select first 1 EVEN_ID from T_EVENEMENTS_EVEN order by EVEN_ID desc", {},
        [&](const QSqlQuery& row) {
            id = row.value(0).toLongLong();
            return false;
        });
}

// Takes the lowest id above `after`, so passing each returned id as the next `after` walks the
// events in order without repeating one. `event` stays empty when no row matches.
int SiteEnrollerQueries::NextEnrolEvent(QSqlDatabase db, qint32 numLect, qint64 after,
                                        std::optional<EnrolEvent>& event) {
    event.reset();
    QSqlQuery query(db);
    const QString sql = SiteOperationSupport::Lines(
        {"select first 1 even_id, even_num_badge from t_evenements_even",
         " where even_numero = 1 and even_num_action = 1 and even_typ_modul = ?",
         " and even_typ_autre = ? and even_num_modul = ? and even_id > ?", " order by even_id"});
    return SiteOperationSupport::Select(
        query, sql, {QStringLiteral("LECT"), QStringLiteral("ENROL"), numLect, after},
        [&](const QSqlQuery& row) {
            event = EnrolEvent{row.value(0).toLongLong(), row.value(1).toString()};
            return false;
        });
}

// An empty text and one of 17 digits are both refused. The pattern is static, so it is built only
// once.
bool SiteEnrollerQueries::IsEnrolNumber(const QString& number) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,16}$"));
    return digits.match(number).hasMatch();
}

} // namespace tess
