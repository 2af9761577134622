#pragma once

#include "workstation/access/TfrmGroupeSortiesEdition.h"

namespace tess {

// The output group editor as an MDI child, placed by the output group list.
class TfrmGroupeSortiesEditionM : public TfrmGroupeSortiesEdition {
    Q_OBJECT
public:
    using TfrmGroupeSortiesEdition::TfrmGroupeSortiesEdition;
};

} // namespace tess
