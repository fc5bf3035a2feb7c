#pragma once
// The counters, times and texts of one conversion run, and the five events that
// outputers bind to. One per converter; the converter resets it at each item.
#include <functional>
#include <string>

namespace tarnwick {

class TConvertStatus {
public:
    using TStatusEvent = std::function<void(TConvertStatus&)>;

    int TotalRows = 0;        // -1 when the reader cannot count ahead
    int ConvertedRows = 0;
    int ErrorCount = 0;
    // Source values that no destination field takes (each named in the log
    // once): loaded records without them leave the item only partly converted.
    int LeftOutValues = 0;
    double StartTick = 0;     // milliseconds of the monotonic tick
    double EndTick = 0;
    std::string Message;      // why the run stopped early, else empty
    std::string LastError;
    std::string SourceDesc;
    std::string DestDesc;

    TStatusEvent OnStart, OnEnd, OnError, OnMessage, OnProgress;

    // Zeroes the counters, clears the texts, sets StartTick and fires OnStart.
    void Start();
    // Sets EndTick and fires OnEnd.
    void Finish();
    void FireError() { Fire(OnError); }
    void FireMessage() { Fire(OnMessage); }
    void FireProgress() { Fire(OnProgress); }
    // A clean run whose reader miscounted ends with the total it really had.
    void FixTotal();
    double ElapsedMs() const;
    bool IsTotalUnknown() const { return TotalRows == -1; }

private:
    void Fire(const TStatusEvent& event)
    {
        if (event)
            event(*this);
    }
};

} // namespace tarnwick
