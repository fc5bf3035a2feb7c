#pragma once
// The record loop of one item: counts record errors instead of stopping at the
// first, stops when the count passes the limit or when asked to, and reports
// every start, end, error and record through the status events.
//
// Threads: Execute runs on one thread; Stop may be called from any thread (the
// loop reads the flag between records). The loop also ends on a stop request
// of the run on its thread (platform/StopRequest.h), which the run's owner
// makes, so a request just before an item starts is not lost.
#include "convert/ConvertStatus.h"

#include <atomic>
#include <functional>
#include <string>

namespace tarnwick {

class TIterativeConverter {
public:
    virtual ~TIterativeConverter();

    // Runs one item from Init to Cleanup; returns true, or raises the failure
    // that ended it (after Cleanup).
    bool Execute();
    void Stop() { Stopped = true; }
    // Stop was called in this item, or the run on this thread was asked to stop.
    bool IsStopped() const;
    // Forgets the last run's counters (for an item whose records are not loaded).
    void ResetCounters();

    TConvertStatus Status;
    int ErrorsToAllow = 0;      // 0 or less: no limit
    int DataIndex = 0;          // loop rounds completed in this run
    // The loop step in progress, quoted when the loop fails.
    const char* Step = "";
    // Called after every record; a window processes its pending events here.
    std::function<void()> ProcessMessages;

protected:
    virtual void Init() {}
    virtual void StartConvert();
    virtual void EndConvert();
    virtual void Cleanup() {}
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual bool IsTotalUnknown() const { return Status.TotalRows == -1; }
    virtual void CalcTotalRows() = 0;
    virtual int GetRowNo() const = 0;

    // Counts nothing; sets LastError to text + "\r\n" + message, fires OnError and
    // logs the first five messages of a run at error level.
    void ReportRecordError(const std::string& text, const std::string& message);
    // A failure of the run's start or end: "On record index " + row + ", " + message.
    void ReportStepError(const std::string& message);
    // The records read so far less the record errors, those held to be
    // reported later included.
    void CountConverted();
    virtual int HeldErrorCount() const { return 0; }
    // True when the record errors passed the limit; says so in the log.
    bool ReportErrorLimit();

    std::atomic<bool> Stopped{false};
    int ErrorDetailCount = 0;
    bool NeedDebugOnRecordLevel = false;

private:
    void RecordLoop();
    bool ShouldStop();
    void DoAfterConvertOneRecord();
};

} // namespace tarnwick
