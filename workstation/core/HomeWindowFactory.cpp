#include "workstation/core/HomeWindowFactory.h"

#include "workstation/core/PlaceholderWindows.h"
#include "workstation/core/Session.h"

namespace tess {

namespace {

// A list window of a later library, until that library registers it.
HomeWindowFactory::WindowMaker PlaceholderList(const QString& name, const QString& title) {
    // The strings are captured by copy because the maker stays in the table and runs after the
    // reference parameters are gone. The session reaches the window; the number is ignored.
    return [=](QWidget* owner, Session* session, int) {
        return new PlaceholderListWindow(owner, session, name, title);
    };
}

// The maker drops both the session and the number it is called with. A help context of 0 means
// none: the dialog then gets no `HelpContext` property.
HomeWindowFactory::WindowMaker Dialog(const QString& name, const QString& title,
                                      int helpContext = 0) {
    return [=](QWidget* owner, Session*, int) {
        return new PlaceholderDialog(owner, name, title, helpContext);
    };
}

// The validation command window of one kind of object (6 reader groups ... 13 lift groups),
// until the command windows register it.
HomeWindowFactory::WindowMaker ValidationCommand(int kind) {
    return Dialog(QStringLiteral("Form_Cde_Divers"), QStringLiteral("Commandes"), 6002 + kind - 6);
}

} // namespace

HomeWindowFactory::HomeWindowFactory() {
    // Board "Paramétrage": list windows.
    Register(
        QStringLiteral("settings_families"),
        PlaceholderList(QStringLiteral("frmFamilles"), QString::fromUtf8("Paramétrage familles")));
    Register(QStringLiteral("settings_readerGroups"),
             PlaceholderList(QStringLiteral("frmGroupeLecteurs"),
                             QStringLiteral("Groupes de lecteurs")));
    Register(QStringLiteral("settings_automationSchedules"),
             PlaceholderList(QStringLiteral("frmHorairesAutomatismes"),
                             QString::fromUtf8("Paramétrage horaires automatismes")));
    Register(QStringLiteral("settings_usersSchedules"),
             PlaceholderList(QStringLiteral("frmHorairesUtilisateurs"),
                             QString::fromUtf8("Paramétrage horaires utilisateurs")));
    Register(QStringLiteral("settings_IDs"),
             PlaceholderList(QStringLiteral("frmBadges"),
                             QString::fromUtf8("Paramétrage identifiants")));
    Register(QStringLiteral("settings_closedDays"),
             PlaceholderList(QStringLiteral("frmJoursFeries"),
                             QString::fromUtf8("Paramétrage jours fériés")));
    Register(
        QStringLiteral("settings_areas"),
        PlaceholderList(QStringLiteral("frmSocietes"), QString::fromUtf8("Paramétrage secteurs")));
    Register(QStringLiteral("settings_users"),
             PlaceholderList(QStringLiteral("frmUtilisateurs"),
                             QString::fromUtf8("Paramétrage utilisateurs")));
    Register(QStringLiteral("settings_APBAreas"),
             PlaceholderList(QStringLiteral("frmZonesAPB"), QStringLiteral("Zones anti-passback")));
    Register(QStringLiteral("connection_equipment"),
             PlaceholderList(QStringLiteral("frmEquipement"), QStringLiteral("Equipements")));

    // Board "Exploitation": command windows.
    Register(QStringLiteral("command_readerGroups"), ValidationCommand(6));
    // The kinds do not follow the order of the tiles, so each must be kept with its key. These
    // windows share one name and one title, and only the help context derived from the kind tells
    // them apart.
    Register(QStringLiteral("command_outputGroups"), ValidationCommand(12));
    Register(QStringLiteral("command_families"), ValidationCommand(7));
    Register(QStringLiteral("command_userSchedule"), ValidationCommand(9));
    Register(QStringLiteral("command_areas"), ValidationCommand(8));
    Register(QStringLiteral("command_automationScheduler"), ValidationCommand(10));
    Register(QStringLiteral("command_elevatorGroups"), ValidationCommand(13));
    Register(QStringLiteral("command_closedDays"), ValidationCommand(11));
    // Unlike the validation commands, this dialog and those below pass no help context.
    Register(QStringLiteral("command_APBAreas"),
             Dialog(QStringLiteral("Form_Cde_APB"), QStringLiteral("Commande anti-passback")));
    Register(
        QStringLiteral("command_accessPoint"),
        Dialog(QStringLiteral("Form_Cde_Lecteurs"), QStringLiteral("Commande points d'accès")));
    Register(QStringLiteral("command_log"),
             Dialog(QStringLiteral("frmHistorique"), QStringLiteral("Historique")));

    // Board "Maintenance".
    Register(QStringLiteral("connection_settings"),
             Dialog(QStringLiteral("Form_Connexion"),
                    QStringLiteral("Connexion et paramétrage des centrales")));
    Register(QStringLiteral("connection_time"),
             Dialog(QStringLiteral("Form_Cde_Centrales"),
                    QStringLiteral("Mise à l'heure des centrales")));
}

void HomeWindowFactory::Register(const QString& name, WindowMaker maker) {
    // `insert` overwrites the maker already held under the name, so the last registration wins.
    makers_.insert(name, std::move(maker));
}

QWidget* HomeWindowFactory::Create(const QString& name, QWidget* owner, Session* session,
                                   int argument) const {
    // One lookup serves both the test and the call. The maker found must be callable: an empty
    // `std::function` would be found too, and calling it throws `std::bad_function_call`.
    const auto found = makers_.constFind(name);
    return found == makers_.constEnd() ? nullptr : (*found)(owner, session, argument);
}

} // namespace tess
