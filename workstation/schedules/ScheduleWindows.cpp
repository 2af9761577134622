#include "workstation/schedules/ScheduleWindows.h"

#include "workstation/access/AccessWindows.h"
#include "workstation/core/HomeWindowFactory.h"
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
}

} // namespace tess
