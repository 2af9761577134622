/*
 * Takes an identifier off its holder in the database, and separately builds the matching
 * controller command, which the caller has to send.
 */
#include "workstation/users/IdentifierRecycling.h"

#include "common/commands/TCommandFrame.h"
#include "common/firebird/JoiningTransaction.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/UserIdentifierSlots.h"

namespace tess {

// The release has to come before `Rewrite`, which fills the slots from what the holder still has.
// If any step or the commit fails, the rollback takes the release back too.
bool IdentifierRecycling::Recycle(TdmSite& site, qint32 id, qint32 holder) {
    JoiningTransaction unit(site.ConnexionSite(), "identifier_recycle");
    // Taken off `holder` only: given to someone else since it was listed, it stays his.
    const bool done = unit.IsActive() && site.ReleaseIdentifierOf(id, holder) &&
                      UserIdentifierSlots::Rewrite(site, holder);
    if (done && unit.Commit())
        return true;
    unit.Rollback();
    return false;
}

QByteArray IdentifierRecycling::Command(int type, int status, qint32 holder,
                                        const QString& number) {
    return TCommandFrame::IdentifierCommand(type, status, holder, number.toLatin1());
}

} // namespace tess
