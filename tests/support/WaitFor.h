#pragma once

#include <functional>

namespace tess::test {

// Runs the event loop until `done` holds (true) or `ms` have passed (false, `done` asked a last
// time).
bool WaitFor(const std::function<bool()>& done, int ms = 5000);

} // namespace tess::test
