/*
 * Answers, from the modules the context holds, who a session's operator is, what that operator may
 * do and whether the databases can be used.
 */
#include "workstation/access/AccessContext.h"

#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"

namespace tess {

const FicheOperateur& AccessContext::OperatorOf(const Session* session) {
    // Static because a reference to it is returned.
    static const FicheOperateur nobody;
    return session ? session->OperatorRecord() : nobody;
}

bool AccessContext::HasRight(const Session* session, const QString& key, qint32 mask) const {
    // Without an application module every right is refused.
    return application &&
           tess::HasRight(application->cnxApplication(), OperatorOf(session), key, mask);
}

bool AccessContext::DatabasesAvailable() const {
    return !application || application->Outage().Available();
}

} // namespace tess
