#pragma once
// Time sources: the monotonic tick that stands in for the system tick counter,
// and the local wall-clock time stamp of log lines.
#include <cstdint>
#include <string>

namespace tarnwick::platform {

// Milliseconds of a monotonic clock; only differences are meaningful.
std::uint64_t tickCount();

// The current local time as "yyyy-mm-dd hh:mm:ss:zzz", each ":" being the given
// time separator.
std::string localTimeStamp(const std::string& timeSeparator);

} // namespace tarnwick::platform
