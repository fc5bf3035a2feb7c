/*
 * Keeps one run's counters and times: Start and Finish stamp the ticks and fire the bound events,
 * and ElapsedMs measures from StartTick.
 */
#include "convert/ConvertStatus.h"

#include "platform/Clock.h"

namespace tarnwick {

void TConvertStatus::Start()
{
    ConvertedRows = 0;
    ErrorCount = 0;
    LeftOutValues = 0;
    Message.clear();
    LastError.clear();
    StartTick = static_cast<double>(platform::tickCount());
    Fire(OnStart);
}

void TConvertStatus::Finish()
{
    EndTick = static_cast<double>(platform::tickCount());
    Fire(OnEnd);
}

void TConvertStatus::FixTotal()
{
    // For example, TotalRows 100 and ConvertedRows 97 with no errors ends with TotalRows 97; any
    // error leaves the total as it was.
    if (ConvertedRows != TotalRows && ErrorCount == 0)
        TotalRows = ConvertedRows;
}

double TConvertStatus::ElapsedMs() const { return static_cast<double>(platform::tickCount()) - StartTick; }

} // namespace tarnwick
