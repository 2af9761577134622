#pragma once

#include "workstation/access/TfrmGroupeAscenseursEdition.h"

namespace tess {

// The lift group editor as an MDI child, placed by the lift group list.
class TfrmGroupeAscenseursEditionM : public TfrmGroupeAscenseursEdition {
    Q_OBJECT
public:
    using TfrmGroupeAscenseursEdition::TfrmGroupeAscenseursEdition;
};

} // namespace tess
