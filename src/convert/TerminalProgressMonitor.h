#pragma once
// One progress line on a terminal, rewritten in place ("\r" and erase to the end
// of the line): records so far, rate, elapsed time, and the total with its
// percentage when the reader knows it. Redraws at most a few times a second so
// the record loop pays only a clock read per record.
#include "convert/ProgressMonitor.h"

#include <cstdio>

namespace tarnwick {

class TTerminalProgressMonitor : public TProgressMonitor {
public:
    // `stream` is not owned; `unitWord` names what is counted.
    explicit TTerminalProgressMonitor(std::FILE* stream, std::string unitWord = "records");

    void SetTotal(std::int64_t total) override { Total = total; }
    void SetPosition(std::int64_t position) override;
    // Draws the final state and ends the line.
    void Finish(std::int64_t position) override;
    void Reset() override;
    void SetErrorText(const std::string&) override {}
    void SetStatusText(const std::string&) override {}

    // The line's text (without the terminal control characters).
    std::string LineText(std::int64_t position, double elapsedMs) const;

    static constexpr std::uint64_t RedrawIntervalMs = 200;

private:
    void Draw(std::int64_t position, std::uint64_t now);

    std::FILE* Stream;
    std::string UnitWord;
    std::int64_t Total = -1;
    std::uint64_t StartTick = 0;
    std::uint64_t LastDraw = 0;
};

// Whether standard error is a terminal (the progress line is shown only then).
bool IsStdErrTerminal();

} // namespace tarnwick
