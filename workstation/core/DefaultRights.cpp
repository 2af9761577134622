/*
 * Supplies the built-in rights as one literal map per operator type. Each value is a sum of bits:
 * 1 is the lowest bit alone, 3 the lowest two, 15 the lowest four and 31 the lowest five. A key
 * left out is simply absent from the map, not present with 0. Keys must match the names used in
 * the rights checks letter for letter, unusual spellings included.
 */
#include "workstation/core/DefaultRights.h"

namespace tess {

// The command windows send their commands only with RightModify on their key; each type holds
// it on every command key it may open, the controller clock's included, so that a type keeps
// every command it could give.
RightsMap GetDefaultRights(qint32 operatorType) {
    switch (operatorType) {
    // Most keys carry all five bits here. The settings for IDs, areas and APB areas stop at 3, as
    // do the connection keys.
    case 1:
        return {
            {"home_sites", 1},
            {"command_readerGroups", 31},
            {"command_families", 31},
            {"command_userSchedule", 31},
            {"command_areas", 31},
            {"command_APBAreas", 31},
            {"command_automationScheduler", 31},
            {"command_users", 31},
            {"command_elevatorGroups", 31},
            {"command_closedDays", 31},
            {"command_accessPoint", 31},
            {"command_log", 31},
            {"command_crysisManagement", 31},
            {"events_show", 31},
            {"events_connection", 31},
            {"settings_linkBadgeToUser", 31},
            {"settings_families", 31},
            {"settings_readerGroups", 31},
            {"settings_automationSchedules", 31},
            {"settings_usersSchedules", 31},
            {"settings_IDs", 3},
            {"settings_closedDays", 31},
            {"settings_areas", 3},
            {"settings_users", 31},
            {"settings_APBAreas", 3},
            {"connection_time", 3},
            {"connection_diagnostic", 3},
        };
    // Nothing here exceeds 3 and no settings_ key is present. This type alone holds
    // connection_settings and connection_search.
    case 2:
        return {
            {"home_sites", 1},         {"command_readerGroups", 3},
            {"command_families", 3},   {"command_userSchedule", 3},
            {"command_areas", 3},      {"command_automationScheduler", 3},
            {"command_users", 3},      {"command_elevatorGroups", 3},
            {"command_closedDays", 3}, {"command_accessPoint", 3},
            {"command_log", 3},        {"events_show", 3},
            {"events_connection", 3},  {"connection_settings", 3},
            {"connection_time", 3},    {"connection_diagnostic", 3},
            {"connection_search", 3},
        };
    // The five settings_ keys hold 15, which is 31 without the bit 16. events_show is 1, and
    // command_outputGroups appears in this type only.
    case 3:
        return {
            {"home_sites", 1},
            {"command_readerGroups", 3},
            {"command_outputGroups", 3},
            {"command_families", 3},
            {"command_userSchedule", 3},
            {"command_areas", 3},
            {"command_APBAreas", 3},
            {"command_automationScheduler", 3},
            {"command_users", 3},
            {"command_elevatorGroups", 3},
            {"command_closedDays", 3},
            {"command_accessPoint", 3},
            {"command_log", 3},
            {"command_crysisManagement", 3},
            {"events_show", 1},
            {"settings_families", 15},
            {"settings_automationSchedules", 15},
            {"settings_usersSchedules", 15},
            {"settings_closedDays", 15},
            {"settings_users", 15},
            {"connection_time", 3},
            {"connection_diagnostic", 3},
        };
    // Type 4 also ends here, since FicheOperateur::GetRights reads such an operator's rights from
    // its own rows instead of a group's.
    default:
        return {};
    }
}

} // namespace tess
