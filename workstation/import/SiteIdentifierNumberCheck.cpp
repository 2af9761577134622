/*
 * Answers by a site query whether an identifier number exists; one that `CannotBeStored` is
 * reported absent without asking.
 */
#include "workstation/import/SiteIdentifierNumberCheck.h"

#include "workstation/sitedb/TdmSite.h"

namespace tess {

bool SiteIdentifierNumberCheck::Exists(const QString& number, bool& exists) {
    if (CannotBeStored(number)) {
        exists = false;
        return true;
    }
    return site_.IsIdentifierOwnedByOther(0, number, exists);
}

} // namespace tess
