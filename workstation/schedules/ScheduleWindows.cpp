#include "workstation/schedules/ScheduleWindows.h"

#include "workstation/core/HomeWindowFactory.h"
#include "workstation/schedules/TfrmHorairesAutomatismes.h"
#include "workstation/schedules/TfrmHorairesUtilisateurs.h"
#include "workstation/schedules/TfrmJoursFeries.h"

namespace tess {

namespace {

template <typename Window> HomeWindowFactory::WindowMaker ListWindow(const AccessContext& context) {
    return [context](QWidget* owner, Session* session, int) {
        return new Window(owner, session, context);
    };
}

} // namespace

void RegisterScheduleWindows(HomeWindowFactory& factory, const AccessContext& context) {
    factory.Register(QStringLiteral("settings_automationSchedules"),
                     ListWindow<TfrmHorairesAutomatismes>(context));
    factory.Register(QStringLiteral("settings_usersSchedules"),
                     ListWindow<TfrmHorairesUtilisateurs>(context));
    factory.Register(QStringLiteral("settings_closedDays"), ListWindow<TfrmJoursFeries>(context));
}

} // namespace tess
