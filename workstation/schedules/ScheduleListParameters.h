#pragma once

#include "workstation/access/ListWindowParameters.h"

namespace tess {

// The parameter rows of the three time record lists: automation schedules, user schedules and
// holiday groups. Header "plage"/"plages", validity "Exclu", deletion question "Voulez-vous
// supprimer cette plage horaire ?"; "Ajouter" and the popup's commands are disabled, not
// hidden, without their rights.
class ScheduleListParameters {
public:
    static ListWindowParameters AutomationSchedules();
    static ListWindowParameters UserSchedules();
    static ListWindowParameters HolidayGroups();
};

} // namespace tess
