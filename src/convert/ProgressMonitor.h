#pragma once
// Progress displays of a run: a bar with status texts in the window, a single
// updating line on a terminal, or nothing at all.
#include <cstdint>
#include <string>

namespace tarnwick {

// "hh:mm:ss" of a duration; hours may take more than two digits.
std::string FormatElapsed(double milliseconds);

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

// For places without a display (the command line, the URL download).
class TMockProgressMonitor : public TProgressMonitor {
public:
    void SetTotal(std::int64_t) override {}
    void SetPosition(std::int64_t) override {}
    void Finish(std::int64_t) override {}
    void Reset() override {}
    void SetErrorText(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
};

} // namespace tarnwick
