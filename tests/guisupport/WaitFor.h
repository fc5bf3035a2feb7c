#pragma once
// Waiting in widget tests for work that ends on the event loop.
#include <functional>

namespace tarnwick::test {

// Processes events until `done` holds; false when it never did within the limit.
bool WaitFor(const std::function<bool()>& done, int limitMs = 20000);

} // namespace tarnwick::test
