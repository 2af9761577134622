/*
 * Loads one user's row of T_INFOS_UTILISATEURS_IFU into an edit buffer and writes chosen columns
 * back. Read notes whether the row exists and Write relies on that to decide whether to insert it
 * first, so Read has to come before Write for the same user.
 */
#include "workstation/users/UserInfoRow.h"

#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

UserInfoRow::UserInfoRow()
    : buffer_(QStringLiteral("T_INFOS_UTILISATEURS_IFU"), QStringLiteral("UTI_ID")) {}

QStringList UserInfoRow::TextColumns() {
    return {QStringLiteral("IFU_NOM"),    QStringLiteral("IFU_PRENOM"),
            QStringLiteral("IFU_LIBRE1"), QStringLiteral("IFU_LIBRE2"),
            QStringLiteral("IFU_LIBRE3"), QStringLiteral("IFU_LIBRE4"),
            QStringLiteral("IFU_LIBRE5")};
}

bool UserInfoRow::Read(QSqlDatabase& db, qint32 number) {
    present_ = buffer_.Read(db, number);
    if (present_)
        return true;
    // Nothing read: either there is no row, or the read failed.
    qint32 count = -1;
    // The count starts at -1, so a query that succeeds but delivers nothing also counts as a
    // failure; only an exact 0 proves that the user has no row.
    QSqlQuery query(db);
    const int code = SiteOperationSupport::Select(
        query, QStringLiteral("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?"),
        {number}, [&count](const QSqlQuery& row) {
            count = row.value(0).toInt();
            return false;
        });
    if (code != SiteOperationSupport::Success || count != 0)
        return false;
    buffer_.Row().clear();
    return true;
}

bool UserInfoRow::Write(TdmSite& site, qint32 number, const QStringList& columns) {
    if (!present_ && !site.AddUserInfoRow(number))
        return false;
    // `Present` stays as read: the caller's transaction may still be rolled back.
    return buffer_.Write(site.ConnexionSite(), number, columns);
}

} // namespace tess
