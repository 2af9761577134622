/*
 * Keeps the identifier copies in a user's row in step with his identifiers. Store fills a row in
 * memory from a list of identifiers, reading the type and status of each from the site. Rewrite
 * chains List and Store on an empty row, then updates the database with just the columns Store put
 * there. Columns fixes the order in which they are taken.
 */
#include "workstation/users/UserIdentifierSlots.h"

#include "common/records/TUserIdentifierSync.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlQuery>

namespace tess {

bool UserIdentifierSlots::List(TdmSite& site, qint32 user, TextObjectList& identifiers) {
    return site.ListUserIdentifiers(user, identifiers);
}

bool UserIdentifierSlots::Store(TdmSite& site, const TextObjectList& identifiers, TRecordRow& row) {
    // All the numbers are set to a null string first, so a slot whose identifier is gone loses its
    // old number: with one identifier left, slots 2 and 3 end up null.
    for (int slot = 1; slot <= TUserIdentifierSync::Slots; ++slot)
        row[TUserIdentifierSync::SlotColumn("BDG_NUMERO", slot)] =
            QVariant(QMetaType::fromType<QString>());
    // Identifiers beyond the last slot are ignored, and with a shorter list the loop stops at its
    // end.
    const int copied = std::min<int>(TUserIdentifierSync::Slots, identifiers.size());
    for (int slot = 1; slot <= copied; ++slot) {
        TdmSite::TIdentifiant identifier;
        if (!site.ReadIdentifier(identifiers[slot - 1].second, identifier))
            return false;
        row[TUserIdentifierSync::SlotColumn("BDG_NUMERO", slot)] = identifiers[slot - 1].first;
        row[TUserIdentifierSync::SlotColumn("BDG_TYPE", slot)] = identifier.type;
        row[TUserIdentifierSync::SlotColumn("BDG_STATUT", slot)] = identifier.status;
    }
    return true;
}

bool UserIdentifierSlots::Rewrite(TdmSite& site, qint32 user) {
    TextObjectList identifiers;
    TRecordRow row;
    if (!List(site, user, identifiers) || !Store(site, identifiers, row))
        return false;
    // The type and status of an empty slot keep their values, as in the editor's row.
    QStringList assignments;
    QVariantList values;
    for (const QString& column : Columns()) {
        // Store leaves out the type and status of an empty slot, so with one identifier five
        // columns are set: three numbers, one type and one status. The numbers are always there,
        // so the SET list is never empty.
        if (!row.contains(column))
            continue;
        assignments << column + QStringLiteral("=?");
        values << row.value(column);
    }
    // The user number comes last, to match the placeholder of the WHERE clause after those of the
    // assignments.
    values << user;
    QSqlQuery query(site.ConnexionSite());
    int written = -1;
    const int code = SiteOperationSupport::Execute(
        query,
        SiteOperationSupport::Lines({QStringLiteral("UPDATE T_UTILISATEURS_UTI"),
                                     QStringLiteral("SET ") + assignments.join(QLatin1Char(',')),
                                     QStringLiteral("WHERE NUMERO=?")}),
        values, &written);
    // No row written: the user row is gone, and there is no copy to keep in line.
    return SiteOperationSupport::IsSuccess(code) && written <= 1;
}

QStringList UserIdentifierSlots::Columns() {
    QStringList columns;
    for (int slot = 1; slot <= TUserIdentifierSync::Slots; ++slot)
        for (const char* name : {"BDG_NUMERO", "BDG_TYPE", "BDG_STATUT"})
            columns << TUserIdentifierSync::SlotColumn(name, slot);
    return columns;
}

} // namespace tess
