#pragma once

#include "common/records/TRecordRow.h"
#include "workstation/core/TdmApplication.h"

#include <QStringList>

namespace tess {

class TdmSite;

// The copies of a user's first three identifiers kept in his row (BDG_NUMEROn, BDG_TYPEn,
// BDG_STATUTn, n = 1 to 3) and carried by his controller record.
class UserIdentifierSlots {
public:
    // The user's identifiers as the site gives them (text BDG_NUMERO, object BDG_ID).
    static bool List(TdmSite& site, qint32 user, TextObjectList& identifiers);
    // Empties the three numbers, then writes number, type and status of the first three
    // identifiers into their slots; the type and status of a slot without identifier stay.
    // False when an identifier could not be read (the slots hold what was read before it).
    static bool Store(TdmSite& site, const TextObjectList& identifiers, TRecordRow& row);
    // Rewrites the slots of `user`'s row from his identifiers as the table holds them now:
    // the three numbers emptied, then number, type and status of each of the first three.
    // One statement on `ConnexionSite`, joining the transaction running there. False when the
    // identifiers could not be read or the statement failed; true without a write when the user
    // row does not exist (an identifier may name a user deleted long ago).
    static bool Rewrite(TdmSite& site, qint32 user);
    // The nine slot columns.
    static QStringList Columns();
};

} // namespace tess
