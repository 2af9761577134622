#pragma once

#include "common/dispatch/TControllerSlot.h"
#include "common/link/TControllerIdentity.h"

#include <array>

namespace tess {

// The controllers a command frame is sent to, as the number given to the frame's Send.
class TCommandTargets {
public:
    // Every controller whose slot target flag is set.
    static constexpr int AllTargets = 0;

    // The lowest-numbered controller whose slot target flag is set (after LoadTargets), or 0
    // when no controller is a target: a query to the first target is then not sent at all.
    static int FirstTarget(const std::array<TControllerSlot, MaxControllers>& queue);
};

} // namespace tess
