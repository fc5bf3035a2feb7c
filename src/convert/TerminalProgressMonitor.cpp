/*
 * Draws the progress line: SetPosition redraws only when RedrawIntervalMs has passed since the
 * last draw, Finish always draws and ends the line, and Reset restarts the clock and forgets the
 * total. LineText builds the text that Draw writes over the previous line.
 */
#include "convert/TerminalProgressMonitor.h"

#include "platform/Clock.h"

#include <unistd.h>

namespace tarnwick {

TTerminalProgressMonitor::TTerminalProgressMonitor(std::FILE* stream, std::string unitWord)
    : Stream(stream), UnitWord(std::move(unitWord))
{
    Reset();
}

void TTerminalProgressMonitor::Reset()
{
    Total = -1;
    StartTick = platform::tickCount();
    LastDraw = StartTick;
}

void TTerminalProgressMonitor::SetPosition(std::int64_t position)
{
    const std::uint64_t now = platform::tickCount();
    // Unsigned tick difference: 150 ms after the last draw nothing is written, and at 200 ms or
    // more the line is redrawn.
    if (now - LastDraw >= RedrawIntervalMs)
        Draw(position, now);
}

void TTerminalProgressMonitor::Finish(std::int64_t position)
{
    Draw(position, platform::tickCount());
    std::fputc('\n', Stream);
    std::fflush(Stream);
}

void TTerminalProgressMonitor::Draw(std::int64_t position, std::uint64_t now)
{
    LastDraw = now;
    const std::string text = LineText(position, static_cast<double>(now - StartTick));
    std::fprintf(Stream, "\r%s\x1b[K", text.c_str());
    std::fflush(Stream);
}

std::string TTerminalProgressMonitor::LineText(std::int64_t position, double elapsedMs) const
{
    char buffer[160];
    std::string line = std::to_string(position);
    // A total of 0 shows 100 %. Example: position 500 of Total 1000 after 2000 ms gives "500 /
    // 1000 records (50 %)    250 records/s    Elapsed: " followed by the formatted time.
    if (Total >= 0) {
        const double percent = Total > 0 ? static_cast<double>(position) * 100.0 / static_cast<double>(Total) : 100.0;
        std::snprintf(buffer, sizeof buffer, " / %lld %s (%.0f %%)", static_cast<long long>(Total), UnitWord.c_str(),
                      percent);
        line += buffer;
    } else {
        line += " " + UnitWord;
    }
    const double rate = elapsedMs > 0 ? static_cast<double>(position) * 1000.0 / elapsedMs : 0.0;
    std::snprintf(buffer, sizeof buffer, "    %.0f %s/s    Elapsed: ", rate, UnitWord.c_str());
    line += buffer;
    line += FormatElapsed(elapsedMs);
    return line;
}

// isatty gives 1 only for a terminal.
bool IsStdErrTerminal() { return isatty(STDERR_FILENO) == 1; }

} // namespace tarnwick
