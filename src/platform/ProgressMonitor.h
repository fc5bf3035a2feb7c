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
