/*
 * Keeps the answer given at construction and returns it to each Enabler::Update unchanged.
 */
#include "workstation/core/ConstantEnabler.h"

namespace tess {

ConstantEnabler::ConstantEnabler(QWidget* tile, const TdmApplication& application, bool enabled)
    : Enabler(tile, application), enabled_(enabled) {}

bool ConstantEnabler::IsEnabled() {
    return enabled_;
}

} // namespace tess
