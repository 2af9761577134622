/*
 * Reads from the site database what the user export needs: the users, their names and free fields,
 * the identifiers and the captions of the free fields. Read runs two selects and joins their
 * results in memory by user number, and Statement supplies the first select together with its
 * bound values. The identifiers go into a separate lookup object, against which the raw numbers in
 * the rows can be resolved later. Each read empties its output before it starts, and results are
 * taken by column position.
 */
#include "workstation/users/UserExportQuery.h"

#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSqlQuery>

namespace tess {

namespace {
using Support = SiteOperationSupport;
} // namespace

void UserExportIdentifiers::Add(qint64 id, const QString& number) {
    // The id is kept as decimal text because the stored value it is compared with is text too: id
    // 1042 is found under "1042".
    byId_.insert(QString::number(id), number);
    numbers_.insert(number);
}

QString UserExportIdentifiers::Lookup(const QString& stored) const {
    if (stored.isEmpty())
        return QString();
    // The numbers are tried first: if "1042" is both the number of one identifier and the id of
    // another, the stored text is returned as it is and the id is not looked at.
    if (numbers_.contains(stored))
        return stored;
    return byId_.value(stored);
}

QString UserExportQuery::Statement(const SiteOperator& op, QVariantList& values) {
    // Read takes these columns by index, from 0 for numero to 17 for accompagne. Adding or moving
    // one means changing the indexes there.
    QStringList lines{
        QStringLiteral("select t1.numero, t1.uti_libelle, t1.uti_statut, t1.date_valide, "
                       "t1.date_expire, t1.bdg_type1, t1.bdg_numero1, t1.bdg_statut1, "
                       "t1.bdg_type2, t1.bdg_numero2, t1.bdg_statut2, t1.bdg_type3, "
                       "t1.bdg_numero3, t1.bdg_statut3, t1.uti_societe, t1.antipasb, "
                       "t_familles_fam.fam_libelle, t2.uti_libelle AS accompagne"),
        QStringLiteral("from t_utilisateurs_uti as t1"),
        QStringLiteral("left join t_familles_fam on t1.fam_id = t_familles_fam.fam_id"),
        QStringLiteral("left join t_utilisateurs_uti as t2 on t1.accompagne = t2.numero")};
    if (Support::IsFiltered(op)) {
        lines << QStringLiteral(" WHERE (") +
                     Support::MeetsCondition(QStringLiteral("t1.UTI_SOCIETE")) +
                     QStringLiteral(") ");
        // The value is added only along with its condition, so placeholders and values stay equal
        // in number; an unfiltered operator adds none. The list is appended to, so it must come in
        // empty.
        values << Support::MaskValue(op.sectorMask);
    }
    lines << QStringLiteral(" order by NUMERO asc");
    return Support::Lines(lines);
}

QString UserExportQuery::DetailsStatement() {
    return QStringLiteral("select uti_id, ifu_nom, ifu_prenom, ifu_libre1, ifu_libre2, "
                          "ifu_libre3, ifu_libre4, ifu_libre5 from t_infos_utilisateurs_ifu");
}

int UserExportQuery::Read(QSqlDatabase& db, const SiteOperator& op, QList<UserExportRow>& rows) {
    rows.clear();
    QVariantList values;
    const QString sql = Statement(op, values);
    QSqlQuery query(db);
    int code = Support::Select(query, sql, values, [&rows](const QSqlQuery& q) {
        UserExportRow row;
        row.number = q.value(0).toInt();
        row.label = q.value(1).toString();
        row.status = q.value(2);
        row.validFrom = q.value(3).toDateTime();
        row.expiry = q.value(4).toDateTime();
        for (int i = 0; i < 3; ++i) {
            // The identifier columns lie in groups of type, number and status from index 5: the
            // second slot (i = 1) reads 8, 9 and 10, the third 11, 12 and 13.
            row.identifierType[i] = q.value(5 + 3 * i);
            row.identifierNumber[i] = q.value(6 + 3 * i).toString();
            row.identifierStatus[i] = q.value(7 + 3 * i);
        }
        // Every sector may be stored as -1 or 4294967295: the 32 bits as one number.
        row.sectors = q.value(14).toLongLong();
        row.antiPassback = Support::TrimmedChar(q.value(15));
        row.family = q.value(16).toString();
        row.companion = q.value(17).toString();
        rows.append(row);
        return true;
    });
    // Without users there is nothing to match, so the details table is not read at all.
    if (code != Support::Success || rows.isEmpty())
        return code;
    // The details table has no index on its user number: joined to the users it would be
    // scanned once per user, so it is read once and matched here (a user without details keeps
    // empty fields, as the outer join gave).
    QHash<qint32, qsizetype> at;
    at.reserve(rows.size());
    // The hash holds positions in rows, so rows must not be reordered or resized until the second
    // select is done.
    for (qsizetype i = 0; i < rows.size(); ++i)
        at.insert(rows[i].number, i);
    code = Support::Select(query, DetailsStatement(), {}, [&rows, &at](const QSqlQuery& q) {
        const auto found = at.constFind(q.value(0).toInt());
        // The details statement has no sector condition, so it also brings users left out of the
        // first select; they are passed over and the read goes on.
        if (found == at.constEnd())
            return true;
        UserExportRow& row = rows[*found];
        row.surname = q.value(1).toString();
        row.firstName = q.value(2).toString();
        for (int i = 0; i < 5; ++i)
            row.freeFields[i] = q.value(3 + i).toString();
        return true;
    });
    return code;
}

int UserExportQuery::ReadIdentifiers(QSqlDatabase& db, UserExportIdentifiers& identifiers) {
    identifiers = UserExportIdentifiers();
    QSqlQuery query(db);
    return Support::Select(
        query, QStringLiteral("SELECT tt1.BDG_ID,tt1.BDG_NUMERO FROM t_badges_bdg as tt1"), {},
        [&identifiers](const QSqlQuery& q) {
            identifiers.Add(q.value(0).toLongLong(), q.value(1).toString());
            return true;
        });
}

int UserExportQuery::ReadFreeFieldCaptions(QSqlDatabase& db, QStringList& captions) {
    // Five empty captions stand ready, so callers can index them even when the table has no row.
    captions = QStringList(5);
    QSqlQuery query(db);
    return Support::Select(
        query, QStringLiteral("SELECT LIBRE01, LIBRE02, LIBRE03, LIBRE04, LIBRE05 FROM SITES"), {},
        [&captions](const QSqlQuery& q) {
            for (int i = 0; i < 5; ++i)
                captions[i] = q.value(i).toString();
            // One row of captions is enough, hence false here where the other callbacks return
            // true to go on.
            return false;
        });
}

} // namespace tess
