// Named operations of the site database module on families and users.
#include "workstation/sitedb/SiteOperationSteps.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

#include <QHash>
#include <QSqlRecord>

namespace tess {

namespace {

using Support = SiteOperationSupport;

// The class library's day zero (30 December 1899, midnight) stands for "no date".
bool IsZeroDate(const QDateTime& value) {
    return !value.isValid() || value == QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Dates reach the table to the second, as they were always written.
QDateTime ToTheSecond(const QDateTime& value) {
    const QTime time = value.time();
    return QDateTime(value.date(), QTime(time.hour(), time.minute(), time.second()));
}

} // namespace

// ------------------------------------------------------------------ families

bool TdmSite::CountFamilies(qint32& count) {
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_, QStringLiteral("Select Count(*) AS NOMBRE From T_FAMILLES_FAM "), count));
}

bool TdmSite::ListFamilies(TextObjectList& list) {
    const SiteOperator op = SessionOperator();
    QStringList lines{QStringLiteral("select FAM_ID, FAM_LIBELLE from T_FAMILLES_FAM ")};
    QVariantList values;
    if (Support::IsFiltered(op)) {
        // A family is offered only when all its sectors are the operator's.
        lines << QStringLiteral(" WHERE (BIN_AND(FAM_SOCIETE,CAST(? AS INTEGER)) != 0 ) ")
              << QStringLiteral(" AND (BIN_AND(FAM_SOCIETE, BIN_NOT(CAST(? AS INTEGER))) = 0 ) ");
        values << Support::MaskValue(op.sectorMask) << Support::MaskValue(op.sectorMask);
    }
    lines << QStringLiteral("order by FAM_LIBELLE");
    return Support::IsSuccess(SiteOperationSteps::FillList(querySite_, Support::Lines(lines),
                                                           values, QStringLiteral("FAM_LIBELLE"),
                                                           QStringLiteral("FAM_ID"), list));
}

bool TdmSite::DeleteFamily(qint32 id) {
    return Support::IsSuccess(Support::Execute(
        querySite_, QStringLiteral("DELETE FROM T_FAMILLES_FAM WHERE FAM_ID=?"), {id}));
}

// ------------------------------------------------------------------ users

bool TdmSite::AddUserInfoRow(qint32 number) {
    // A plain insert: the details table has no index, so looking for an existing row first
    // would make every creation scan all users.
    return Support::IsSuccess(Support::Execute(
        querySite_,
        Support::Lines({QStringLiteral("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID)"),
                        QStringLiteral("VALUES(?)")}),
        {number}));
}

bool TdmSite::DeleteUser(qint32 number) {
    // Together, so that a refused deletion never leaves a user without his details (name,
    // free fields, photo).
    return Support::IsSuccess(SiteOperationSteps::RunInOneTransaction(
        connexionSite_, querySite_,
        {{QStringLiteral("DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID=?"), {number}},
         {QStringLiteral("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO=?"), {number}}}));
}

bool TdmSite::DeleteUserWithIdentifiers(qint32 number) {
    // BDG_TYPE 3: the user's personal code, which belongs to him alone.
    constexpr qint32 personalCode = 3;
    return Support::IsSuccess(SiteOperationSteps::RunInOneTransaction(
        connexionSite_, querySite_,
        {{QStringLiteral("DELETE FROM T_BADGES_BDG WHERE UTI_ID = ? AND BDG_TYPE = ?"),
          {number, personalCode}},
         {Support::Lines({QStringLiteral("UPDATE T_BADGES_BDG"),
                          QStringLiteral("SET UTI_ID=null,BDG_STATUT=0"),
                          QStringLiteral("WHERE UTI_ID=?")}),
          {number}},
         {QStringLiteral("DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID=?"), {number}},
         {QStringLiteral("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO=?"), {number}}}));
}

bool TdmSite::CountUsers(qint32& count) {
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_, QStringLiteral("Select Count(*) AS NOMBRE From T_UTILISATEURS_UTI"), count));
}

bool TdmSite::ListOtherUsers(qint32 excluded, qint32 sectorMask, TextObjectList& list) {
    list.clear();
    // The details table has no index on the user number: joined to the users it is scanned
    // once per user. Its names are read once and matched here instead.
    QHash<qint32, QPair<QString, QString>> names;
    const int read = Support::Select(
        querySite_,
        QStringLiteral("select UTI_ID, IFU_NOM, IFU_PRENOM from T_INFOS_UTILISATEURS_IFU"), {},
        [&](const QSqlQuery& row) {
            names.insert(row.value(0).toInt(), {row.value(1).toString(), row.value(2).toString()});
            return true;
        });
    if (!Support::IsSuccess(read))
        return false;
    const QString sql =
        Support::Lines({QStringLiteral("select NUMERO, UTI_LIBELLE from T_UTILISATEURS_UTI"),
                        QStringLiteral(" where bin_and(UTI_SOCIETE,CAST(? AS BIGINT))<>0"),
                        QStringLiteral(" and NUMERO<>?")});
    return Support::IsSuccess(Support::Select(
        querySite_, sql, {Support::UnsignedMaskValue(sectorMask), excluded},
        [&](const QSqlQuery& row) {
            const qint32 number = row.value(QStringLiteral("NUMERO")).toInt();
            const auto found = names.constFind(number);
            const bool named = found != names.constEnd() && !found->first.isEmpty();
            const QString text = named ? found->first + QLatin1Char(' ') + found->second
                                       : row.value(QStringLiteral("UTI_LIBELLE")).toString();
            list.append({text, number});
            return true;
        }));
}

bool TdmSite::UpdateUserLabelAndValidity(qint32 number, const QString& label,
                                         const QDateTime& validFrom, const QDateTime& expiry) {
    QStringList lines{QStringLiteral("UPDATE T_UTILISATEURS_UTI"),
                      QStringLiteral("SET UTI_LIBELLE=?")};
    QVariantList values{label};
    if (!IsZeroDate(validFrom)) {
        lines << QStringLiteral(",DATE_VALIDE=?");
        values << ToTheSecond(validFrom);
    }
    if (!IsZeroDate(expiry)) {
        lines << QStringLiteral(",DATE_EXPIRE=?");
        values << ToTheSecond(expiry);
    }
    lines << QStringLiteral("WHERE NUMERO=?");
    values << number;
    return Support::IsSuccess(Support::Execute(querySite_, Support::Lines(lines), values));
}

bool TdmSite::IsUserInSectors(qint32 number, qint32 sectorMask) {
    bool inSectors = false;
    const int code =
        Support::Select(querySite_,
                        Support::Lines({QStringLiteral("SELECT * FROM T_UTILISATEURS_UTI"),
                                        QStringLiteral(" WHERE NUMERO = ?")}),
                        {number}, [&](const QSqlQuery& row) {
                            bool ok = false;
                            // Every sector may be stored as -1 or as 4294967295: only the 32 bits
                            // count.
                            const quint32 userMask =
                                quint32(row.value(QStringLiteral("UTI_SOCIETE")).toLongLong(&ok));
                            inSectors = ok && (userMask & quint32(sectorMask)) != 0;
                            return false;
                        });
    return Support::IsSuccess(code) && inSectors;
}

} // namespace tess
