#pragma once
// The progress interface (platform/ProgressMonitor.h) and the elapsed-time text
// the displays of a run show.
#include "platform/ProgressMonitor.h"

#include <string>

namespace tarnwick {

// "hh:mm:ss" of a duration; hours may take more than two digits.
std::string FormatElapsed(double milliseconds);

} // namespace tarnwick
