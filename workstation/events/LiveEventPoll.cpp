/*
 * Reads new event rows and user photos from the site database with forward-only queries, and turns
 * each row into the texts of the grid. A window takes its starting point from LastEventId, then
 * passes the highest id it has read to ReadRows, which returns what came after it. No position is
 * kept here: the connection is the only state, so the caller must carry the id from poll to poll.
 * Failures come back as false with a message, apart from an empty result, which is a success.
 */
#include "workstation/events/LiveEventPoll.h"

#include "common/ProgramLanguage.h"
#include "common/firebird/AnswerDeadline.h"
#include "common/firebird/QueryRows.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tess {

namespace {

// The driver pads CHAR columns; the grid shows their texts as stored.
QString Text(const QSqlQuery& query, const char* column) {
    return query.value(QLatin1String(column)).toString();
}

} // namespace

bool LiveEventPoll::LastEventId(quint64& id, QString& error) const {
    id = 0;
    const AnswerDeadline deadline(site_);
    QSqlQuery query(site_);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT FIRST 1 EVEN_ID FROM T_EVENEMENTS_EVEN ORDER BY EVEN_ID DESC"))) {
        // The message is taken from the query while it still exists; `id` stays 0, so a caller
        // must look at the result before using it.
        error = QueryRows::Error(query);
        return false;
    }
    if (query.next()) {
        id = query.value(0).toULongLong();
    } else if (query.lastError().isValid()) {
        // A fetch that failed is no empty table: the feed would start from the first event.
        error = QueryRows::Error(query);
        return false;
    }
    return true;
}

bool LiveEventPoll::ReadRows(quint64 lastId, const SiteOperator& op, std::vector<Row>& rows,
                             QString& error) const {
    rows.clear();
    // The poll runs on the window's thread: a server that stopped answering is not waited for.
    const AnswerDeadline deadline(site_);
    // The strict comparison and the ascending order make polls join up without gap or repeat: with
    // 250 rows waiting, three polls give 100, 100 and 50, provided the last id returned is passed
    // back.
    QString sql = QStringLiteral("SELECT FIRST %1 * FROM T_EVENEMENTS_EVEN WHERE EVEN_ID > ?")
                      .arg(RowsPerPoll);
    // Values are bound by position: the id first, then the mask, as their marks stand in the text.
    QVariantList values{QVariant(qint64(lastId))};
    if (SiteOperationSupport::IsFiltered(op)) {
        sql += QStringLiteral(" AND (") +
               SiteOperationSupport::MeetsCondition(QStringLiteral("EVEN_SOCIETES")) +
               QStringLiteral(")");
        values << SiteOperationSupport::MaskValue(op.sectorMask);
    }
    sql += QStringLiteral(" ORDER BY EVEN_ID ASC");

    QSqlQuery query(site_);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!ok || !query.exec()) {
        error = QueryRows::Error(query);
        return false;
    }
    const bool whole = QueryRows::Read(query, [&] {
        Row row;
        row.id = query.value(QStringLiteral("EVEN_ID")).toULongLong();
        row.eventClass = query.value(QStringLiteral("EVEN_NUMERO")).toInt();
        // Class 12 with action 3 gives 1203; an action of 100 or more would run into the next
        // class's codes.
        row.code = row.eventClass * 100 + query.value(QStringLiteral("EVEN_NUM_ACTION")).toInt();
        row.user = query.value(QStringLiteral("EVEN_NUM_UTIL")).toInt();
        row.userName = Text(query, "EVEN_NOM_UTIL");
        row.cells = {
            GridTime(query.value(QStringLiteral("EVEN_TIME_RECPT")).toDateTime()),
            GridTime(query.value(QStringLiteral("EVEN_TIME_EVEN")).toDateTime()),
            Text(query, "EVEN_LIBELLE") + QLatin1Char(' ') + Text(query, "EVEN_LIB_ACTION"),
            row.userName,
            Text(query, "EVEN_LIB_MODUL"),
            Text(query, "EVEN_LIB_AUTRE"),
            Text(query, "EVEN_NOM_CENT"),
            Text(query, "EVEN_NUM_BADGE"),
            QString::number(query.value(QStringLiteral("EVEN_JXR")).toInt()) + QLatin1Char('.') +
                QString::number(query.value(QStringLiteral("EVEN_CPT_CENT")).toULongLong()),
            QString()};
        rows.push_back(std::move(row));
    });
    if (!whole) {
        // Rows read before a failed fetch are dropped, so a caller cannot move its last id on a
        // partial poll.
        rows.clear();
        error = QueryRows::Error(query);
        return false;
    }
    return true;
}

bool LiveEventPoll::ReadPhoto(qint32 user, bool& found, QByteArray& photo, QString& error) const {
    found = false;
    photo.clear();
    const AnswerDeadline deadline(site_);
    QSqlQuery query(site_);
    query.setForwardOnly(true);
    const bool ok = query.prepare(
        QStringLiteral("SELECT IFU_PHOTO FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?"));
    query.addBindValue(user);
    if (!ok || !query.exec()) {
        error = QueryRows::Error(query);
        return false;
    }
    if (query.next()) {
        // A row with a null photo still counts as found, with an empty array.
        found = true;
        photo = query.value(0).toByteArray();
    } else if (query.lastError().isValid()) {
        error = QueryRows::Error(query);
        return false;
    }
    return true;
}

QString LiveEventPoll::GridTime(const QDateTime& time) {
    if (!time.isValid())
        return QString();
    return ProgramLanguage::DateTimeText(time);
}

} // namespace tess
