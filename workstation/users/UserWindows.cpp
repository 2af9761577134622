#include "workstation/users/UserWindows.h"

#include "workstation/core/HomeWindowFactory.h"
#include "workstation/users/TfrmUtilisateurs.h"

#include <QDialog>

namespace tess {

void RegisterUserWindows(HomeWindowFactory& factory, const AccessContext& context) {
    UsersContext users{context, {}};
    // The factory lives as long as the home window, which owns every list.
    HomeWindowFactory* windows = &factory;
    users.importWizard = [windows](QWidget* owner) {
        return qobject_cast<QDialog*>(
            windows->Create(QStringLiteral("TwizImportUtilisateur"), owner, nullptr));
    };
    factory.Register(QStringLiteral("settings_users"),
                     [users](QWidget* owner, Session* session, int) {
                         return new TfrmUtilisateurs(owner, session, users);
                     });
}

} // namespace tess
