#pragma once

#include "workstation/access/TfrmFamilleEdition.h"

namespace tess {

// The family editor as an MDI child of the main window, opened by the family list.
class TfrmFamilleEditionM : public TfrmFamilleEdition {
    Q_OBJECT
public:
    using TfrmFamilleEdition::TfrmFamilleEdition;
};

} // namespace tess
