#pragma once

#include "workstation/core/Enabler.h"

namespace tess {

// An enabler whose own condition is fixed at construction: with true the tile is gated by the
// operator's rights alone, with false it stays disabled for every operator.
class ConstantEnabler : public Enabler {
public:
    ConstantEnabler(QWidget* tile, const TdmApplication& application, bool enabled);

    bool IsEnabled() override;

private:
    bool enabled_;
};

} // namespace tess
