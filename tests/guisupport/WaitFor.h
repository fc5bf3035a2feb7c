#pragma once
// Waiting in widget tests for work that ends on the event loop.
#include <functional>

class QWidget;

namespace tarnwick::test {

// Processes events until `done` holds; false when it never did within the limit.
bool WaitFor(const std::function<bool()>& done, int limitMs = 20000);

// Makes `window` the active window, asking again while test programs that
// share the display take the focus in between; false when it never became active.
bool ActivateWindow(QWidget* window);

} // namespace tarnwick::test
