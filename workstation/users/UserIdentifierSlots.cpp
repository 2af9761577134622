#include "workstation/users/UserIdentifierSlots.h"

#include "common/records/TUserIdentifierSync.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

bool UserIdentifierSlots::List(TdmSite& site, qint32 user, TextObjectList& identifiers) {
    return site.ListUserIdentifiers(user, identifiers);
}

bool UserIdentifierSlots::Store(TdmSite& site, const TextObjectList& identifiers, TRecordRow& row) {
    for (int slot = 1; slot <= TUserIdentifierSync::Slots; ++slot)
        row[TUserIdentifierSync::SlotColumn("BDG_NUMERO", slot)] =
            QVariant(QMetaType::fromType<QString>());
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

QStringList UserIdentifierSlots::Columns() {
    QStringList columns;
    for (int slot = 1; slot <= TUserIdentifierSync::Slots; ++slot)
        for (const char* name : {"BDG_NUMERO", "BDG_TYPE", "BDG_STATUT"})
            columns << TUserIdentifierSync::SlotColumn(name, slot);
    return columns;
}

} // namespace tess
