#pragma once

#include "workstation/users/TfrmUtilisateurEdition.h"

namespace tess {

// The user editor as an MDI child of the main window, opened by the user list, which finds,
// fronts and closes it by this class name and its "RecordId".
class TfrmUtilisateurEditionM : public TfrmUtilisateurEdition {
    Q_OBJECT
public:
    using TfrmUtilisateurEdition::TfrmUtilisateurEdition;
};

} // namespace tess
