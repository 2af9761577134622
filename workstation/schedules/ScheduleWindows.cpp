#include "workstation/schedules/ScheduleWindows.h"

#include "workstation/access/AccessWindows.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/schedules/TfrmHUtilEdition.h"
#include "workstation/schedules/TfrmHorAutoEdition.h"
#include "workstation/schedules/TfrmHorairesAutomatismes.h"
#include "workstation/schedules/TfrmHorairesUtilisateurs.h"
#include "workstation/schedules/TfrmJoursFeries.h"

namespace tess {

void RegisterScheduleWindows(HomeWindowFactory& factory, const AccessContext& context) {
    factory.Register(QStringLiteral("settings_automationSchedules"),
                     AccessListWindow<TfrmHorairesAutomatismes>(context));
    factory.Register(QStringLiteral("settings_usersSchedules"),
                     AccessListWindow<TfrmHorairesUtilisateurs>(context));
    factory.Register(QStringLiteral("settings_closedDays"),
                     AccessListWindow<TfrmJoursFeries>(context));
    // The automation schedule editor as the view dialog of the reader editor and the module
    // outputs window, on the schedule's id.
    factory.Register(QStringLiteral("TfrmHorAutoEdition"),
                     [context](QWidget* owner, Session* session, int id) -> QWidget* {
                         return new TfrmHorAutoEdition(owner, id, session, context);
                     });
    // The user schedule editor as the view dialog of the family, reader group and user
    // editors, on the schedule's number.
    factory.Register(QStringLiteral("TfrmHUtilEdition"),
                     [context](QWidget* owner, Session* session, int id) -> QWidget* {
                         return new TfrmHUtilEdition(owner, id, session, context);
                     });
}

} // namespace tess
