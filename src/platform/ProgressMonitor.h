#pragma once
// What long work reports its progress to: a bar with status texts in the window,
// a single updating line on a terminal, or nothing at all. Both the record loop
// and the URL download report through it.
#include <cstdint>
#include <string>

namespace tarnwick {

class TProgressMonitor {
public:
    virtual ~TProgressMonitor() = default;
    // -1 means the total is unknown.
    virtual void SetTotal(std::int64_t total) = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual void Finish(std::int64_t position) = 0;
    virtual void Reset() = 0;
    virtual void SetErrorText(const std::string& text) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
};

} // namespace tarnwick
