#pragma once

#include "workstation/users/UsersContext.h"

namespace tess {

class HomeWindowFactory;

// Registers the user list ("settings_users") with the home window's factory, in place of its
// stand-in, and the user editor ("TfrmUtilisateurEdition", the user number as argument). The
// import wizard comes from the same factory ("TwizImportUtilisateur").
void RegisterUserWindows(HomeWindowFactory& factory, const AccessContext& context);

} // namespace tess
