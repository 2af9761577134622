/*
 * Supplies the preset lists of right keys, one per model, and translates a radio item into a model
 * number. The lists are constant arrays that ListOf copies into a new QStringList, so a caller may
 * change what it receives without touching the presets. The two functions chain by number: item 0
 * becomes model 2 in RightsModelOfItem, and ListModelRights then returns the maintenance keys for
 * 2.
 */
#include "workstation/operators/RightsModels.h"

namespace tess {

namespace {

// Each list keeps the categories together in the order home, command, settings, events,
// connection, which the editor's grid groups on. Models 2 and 3 take their keys from model 1;
// model 2 orders its connection keys its own way.
const char* const AdministrateurKeys[] = {
    "home_sites",
    "home_operators",
    "home_settings",
    "command_accessPoint",
    "command_readerGroups",
    "command_families",
    "command_areas",
    "command_userSchedule",
    "command_automationScheduler",
    "command_closedDays",
    "command_outputGroups",
    "command_elevatorGroups",
    "command_APBAreas",
    "command_users",
    "command_log",
    "command_crysisManagement",
    "settings_IDs",
    "settings_users",
    "settings_families",
    "settings_usersSchedules",
    "settings_automationSchedules",
    "settings_closedDays",
    "settings_readerGroups",
    "settings_areas",
    "settings_APBAreas",
    "events_show",
    "events_connection",
    "connection_settings",
    "connection_equipment",
    "connection_search",
    "connection_diagnostic",
    "connection_time",
};

// This model has no key of the settings category and only `home_sites` of the home category. It
// also lacks `command_crysisManagement` and `connection_equipment`.
const char* const MaintenanceKeys[] = {
    "home_sites",
    "command_accessPoint",
    "command_readerGroups",
    "command_families",
    "command_areas",
    "command_userSchedule",
    "command_automationScheduler",
    "command_closedDays",
    "command_outputGroups",
    "command_elevatorGroups",
    "command_APBAreas",
    "command_users",
    "command_log",
    "events_show",
    "events_connection",
    "connection_settings",
    "connection_time",
    "connection_diagnostic",
    "connection_search",
};

// Unlike model 2, this one has six settings keys and `command_crysisManagement`, but not
// `events_connection`, `connection_settings` or `connection_search`.
const char* const ExploitantKeys[] = {
    "home_sites",
    "command_accessPoint",
    "command_readerGroups",
    "command_families",
    "command_areas",
    "command_userSchedule",
    "command_automationScheduler",
    "command_closedDays",
    "command_outputGroups",
    "command_elevatorGroups",
    "command_APBAreas",
    "command_users",
    "command_log",
    "command_crysisManagement",
    "settings_IDs",
    "settings_users",
    "settings_families",
    "settings_usersSchedules",
    "settings_automationSchedules",
    "settings_closedDays",
    "events_show",
    "connection_diagnostic",
    "connection_time",
};

// N is deduced from the array, so a key can be added to a list without a count to keep in step
// here.
template <std::size_t N> QStringList ListOf(const char* const (&keys)[N]) {
    QStringList list;
    list.reserve(qsizetype(N));
    for (const char* key : keys)
        list.append(QString::fromLatin1(key));
    return list;
}

} // namespace

QStringList ListModelRights(qint32 model) {
    switch (model) {
    case RightsModelAdministrateur:
        return ListOf(AdministrateurKeys);
    case RightsModelMaintenance:
        return ListOf(MaintenanceKeys);
    case RightsModelExploitant:
        return ListOf(ExploitantKeys);
    default:
        return {};
    }
}

// Items and models are numbered differently (0, 1, 2 become 2, 1, 3), so an item index must not be
// passed to ListModelRights directly.
qint32 RightsModelOfItem(qint32 item) {
    switch (item) {
    case 0:
        return RightsModelMaintenance;
    case 1:
        return RightsModelAdministrateur;
    case 2:
        return RightsModelExploitant;
    default:
        return RightsModelNone;
    }
}

} // namespace tess
