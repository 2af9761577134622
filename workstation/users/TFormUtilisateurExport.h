#pragma once

#include "workstation/core/PlaceholderWindows.h"

namespace tess {

// Stand-in for the user export window until it is written.
class TFormUtilisateurExport : public PlaceholderDialog {
    Q_OBJECT
public:
    explicit TFormUtilisateurExport(QWidget* owner);
};

} // namespace tess
