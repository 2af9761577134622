#include "workstation/users/UserWindows.h"

#include "workstation/core/HomeWindowFactory.h"
#include "workstation/users/TfrmBadges.h"
#include "workstation/users/TfrmUtilisateurEdition.h"
#include "workstation/users/TfrmUtilisateurs.h"

#include <QDialog>

namespace tess {

void RegisterUserWindows(HomeWindowFactory& factory, const AccessContext& context) {
    UsersContext users{context, {}};
    // The factory lives as long as the home window, which owns every list.
    HomeWindowFactory* windows = &factory;
    users.access.windows = windows;
    users.importWizard = [windows](QWidget* owner) {
        return qobject_cast<QDialog*>(
            windows->Create(QStringLiteral("TwizImportUtilisateur"), owner, nullptr));
    };
    factory.Register(QStringLiteral("settings_users"),
                     [users](QWidget* owner, Session* session, int) {
                         return new TfrmUtilisateurs(owner, session, users);
                     });
    // The identifier list; "Gérer" opens the identifier management dialog.
    const AccessContext identifiers = users.access;
    factory.Register(QStringLiteral("settings_IDs"),
                     [identifiers](QWidget* owner, Session* session, int) {
                         return new TfrmBadges(owner, session, identifiers);
                     });
    // The user editor shown modally by windows that do not link this library (the live event
    // window), with the user's number.
    const AccessContext access = users.access;
    factory.Register(QStringLiteral("TfrmUtilisateurEdition"),
                     [access](QWidget* owner, Session* session, int number) {
                         return new TfrmUtilisateurEdition(owner, session, number, access);
                     });
}

} // namespace tess
