#pragma once

// The windows the home window opens by name (its tiles, and the windows it or its lists ask
// for by class name): the reach that the program tests share.

namespace tess::test {

// Every name the home window creates a window by, with the class of its real window and the
// number it passes (the object kind of a validation command window).
struct NamedWindow {
    const char* name;
    const char* windowClass;
    int argument;
};

inline constexpr NamedWindow HomeWindows[] = {
    {"command_readerGroups", "TForm_Cde_Divers", 6},
    {"command_outputGroups", "TForm_Cde_Divers", 12},
    {"command_families", "TForm_Cde_Divers", 7},
    {"command_userSchedule", "TForm_Cde_Divers", 9},
    {"command_areas", "TForm_Cde_Divers", 8},
    {"command_APBAreas", "TForm_Cde_APB", 0},
    {"command_automationScheduler", "TForm_Cde_Divers", 10},
    {"command_users", "TForm_Cde_Util", 0},
    {"command_elevatorGroups", "TForm_Cde_Divers", 13},
    {"command_closedDays", "TForm_Cde_Divers", 11},
    {"command_accessPoint", "TForm_Cde_Lecteurs", 0},
    {"command_log", "TfrmHistorique", 0},
    {"command_crysisManagement", "TForm_Cde_Crise", 0},
    {"command_personsPresent", "TDialogComptage", 0},
    {"settings_families", "TfrmFamilles", 0},
    {"settings_readerGroups", "TfrmGroupeLecteurs", 0},
    {"settings_automationSchedules", "TfrmHorairesAutomatismes", 0},
    {"settings_usersSchedules", "TfrmHorairesUtilisateurs", 0},
    {"settings_IDs", "TfrmBadges", 0},
    {"settings_closedDays", "TfrmJoursFeries", 0},
    {"settings_areas", "TfrmSocietes", 0},
    {"settings_users", "TfrmUtilisateurs", 0},
    {"settings_APBAreas", "TfrmZonesAPB", 0},
    {"connection_settings", "TForm_Connexion", 0},
    {"connection_time", "TForm_Cde_Centrales", 0},
    {"connection_diagnostic", "TForm_Diagnostic_Equipements", 0},
    {"connection_search", "TForm_Find_Centrales", 0},
    {"connection_equipment", "TfrmEquipement", 0},
    {"TfrmGroupeSorties", "TfrmGroupeSorties", 0},
    {"TfrmGroupeAscenseurs", "TfrmGroupeAscenseurs", 0},
    {"TfrmUtilisateurEdition", "TfrmUtilisateurEdition", 1},
    {"TdlgOperateurEdition", "TdlgOperateurEdition", 0},
    {"TfrmEvenements", "TfrmEvenements", 1},
    {"TFormCentralisation", "TFormCentralisation", 0},
    {"TwizImportUtilisateur", "TwizImportUtilisateur", 0},
    {"TForm_Cde_Usine", "TForm_Cde_Usine", 1},
    {"TfrmHorAutoEdition", "TfrmHorAutoEdition", 1},
    {"TfrmHUtilEdition", "TfrmHUtilEdition", 1},
    {"TForm_Cde_Centralisation", "TForm_Cde_Centralisation", 'S'},
};

} // namespace tess::test
