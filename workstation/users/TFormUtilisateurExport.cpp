#include "workstation/users/TFormUtilisateurExport.h"

namespace tess {

TFormUtilisateurExport::TFormUtilisateurExport(QWidget* owner)
    : PlaceholderDialog(owner, QStringLiteral("FormUtilisateurExport"),
                        QStringLiteral("Exportation des utilisateurs")) {}

} // namespace tess
