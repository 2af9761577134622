/*
 * Loads one operator's rows into a map when constructed and answers look-ups from that copy, so
 * later changes in the table show only in a new object.
 */
#include "workstation/core/TEvenementsPerso.h"

#include "common/firebird/QueryRows.h"
#include "common/platform/ExceptionChain.h"
#include "workstation/core/TdmApplication.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

TEvenementsPerso::TEvenementsPerso(const TdmApplication& application, qint32 operatorId) {
    QSqlQuery query(application.cnxApplication());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral(
            "select TJ_OPR_LIB.LIB_EV_ID, TJ_OPR_LIB.OPR_LIB_COULEUR, TJ_OPR_LIB.OPR_LIB_SON\n"
            "from TJ_OPR_LIB\n"
            "where TJ_OPR_LIB.OPR_ID=?\n"
            "order by TJ_OPR_LIB.LIB_EV_ID")))
        throw TessalineError(query.lastError().text());
    // The operator is bound as a parameter and not written into the text; position 0 is the single
    // question mark.
    query.bindValue(0, operatorId);
    if (!query.exec())
        throw TessalineError(query.lastError().text());
    if (!QueryRows::Read(query, [&] {
            const QVariant sound = query.value(2);
            // Assignment lets the last row of a repeated code win. A NULL colour is stored as 0.
            events_[query.value(0).toInt()] = {query.value(1).toInt(),
                                               sound.isNull() ? QString() : sound.toString()};
        }))
        throw TessalineError(QueryRows::Error(query));
}

bool TEvenementsPerso::Find(qint32 eventId, qint32& colour, QString& sound) const {
    const auto found = events_.find(eventId);
    if (found == events_.end())
        return false;
    // Both outputs are written only once the row is found, so a caller can preset its defaults.
    colour = found->second.Colour;
    sound = found->second.Sound;
    return true;
}

} // namespace tess
