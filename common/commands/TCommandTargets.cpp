/*
 * Scans the slots upward, controller n at index n - 1, and stops at the first target.
 */
#include "common/commands/TCommandTargets.h"

namespace tess {

int TCommandTargets::FirstTarget(const std::array<TControllerSlot, MaxControllers>& queue) {
    for (int n = 1; n <= MaxControllers; ++n) {
        if (queue[static_cast<std::size_t>(n - 1)].target)
            return n;
    }
    return 0;
}

} // namespace tess
