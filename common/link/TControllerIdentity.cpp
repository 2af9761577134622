/*
 * Judges whether a controller's values suffice to connect; ENCRYPT is in neither test, since an
 * empty key text stands for the default.
 */
#include "common/link/TControllerIdentity.h"

namespace tess {

void TControllerIdentity::Clear() {
    *this = TControllerIdentity();
}

bool TControllerIdentity::IsCompleteForUsb() const {
    return !COD_DISTANT.isEmpty() && !COD_UTIL.isEmpty() && !REFERENCE.isEmpty() &&
           !VERSION_.isEmpty();
}

bool TControllerIdentity::IsCompleteForTcp() const {
    return IsCompleteForUsb() && !ADRESSE_IP.isEmpty() && PORT > 0;
}

} // namespace tess
