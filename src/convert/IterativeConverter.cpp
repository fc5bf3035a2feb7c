/*
 * Drives one item's record loop: Execute resets the counters, then runs Init, StartConvert, the
 * loop and EndConvert, and calls Cleanup whether the item succeeds or fails. Each round checks
 * HasNext and ShouldStop, converts a record, recounts converted rows from GetRowNo less the
 * errors, fires progress and moves on, while Step names the call in progress.
 */
#include "convert/IterativeConverter.h"

#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"

namespace tarnwick {

TIterativeConverter::~TIterativeConverter() { Stopped = true; }

bool TIterativeConverter::IsStopped() const { return Stopped || IsStopRequested(); }

bool TIterativeConverter::Execute()
{
    // A failure before the loop quotes no step and counts no rows of an earlier item.
    Step = "";
    DataIndex = 0;
    ResetCounters();
    try {
        Init();
        StartConvert();
        RecordLoop();
        EndConvert();
    } catch (...) {
        // Cleanup runs before the failure is raised again, so the caller sees the failure only
        // after Cleanup has run.
        Cleanup();
        throw;
    }
    Cleanup();
    return true;
}

void TIterativeConverter::ResetCounters()
{
    Stopped = false;
    Status.ConvertedRows = 0;
    Status.ErrorCount = 0;
    Status.LeftOutValues = 0;
    Status.Message.clear();
    Status.LastError.clear();
}

void TIterativeConverter::StartConvert()
{
    Stopped = false;
    // Each run logs its own first five record errors.
    ErrorDetailCount = 0;
    // The total is set before Start, so OnStart handlers already see it.
    CalcTotalRows();
    Status.Start();
}

void TIterativeConverter::EndConvert()
{
    if (!IsStopped())
        Status.FixTotal();
    Status.Finish();
}

void TIterativeConverter::RecordLoop()
{
    DataIndex = 0;
    Step = "HasNext";
    while (HasNext() && !ShouldStop()) {
        Step = "ConvertOneRecord";
        ConvertOneRecord();
        Step = "DoAfterConvertOneRecord";
        DoAfterConvertOneRecord();
        Step = "Next";
        Next();
        ++DataIndex;
        Step = "HasNext";
    }
}

bool TIterativeConverter::ShouldStop()
{
    if (IsStopped() || ReportErrorLimit())
        return true;
    // A known total of 0 is an empty row window: it delivers no rows at all.
    return !IsTotalUnknown() && (GetRowNo() > Status.TotalRows || Status.TotalRows == 0);
}

bool TIterativeConverter::ReportErrorLimit()
{
    // With a limit of 3, the fourth counted error stops the loop and the third does not.
    if (ErrorsToAllow <= 0 || Status.ErrorCount <= ErrorsToAllow)
        return false;
    Status.Message = "Maxinum error count (" + std::to_string(ErrorsToAllow) + ") exceeded. ";
    TLog::Global().Info(Status.Message);
    Status.FireMessage();
    return true;
}

void TIterativeConverter::CountConverted()
{
    // Example: row 10 with 2 counted errors and 1 held error gives 7 converted rows; a negative
    // result shows as 0.
    const int converted = GetRowNo() - Status.ErrorCount - HeldErrorCount();
    Status.ConvertedRows = converted > 0 ? converted : 0;
}

void TIterativeConverter::DoAfterConvertOneRecord()
{
    CountConverted();
    Status.FireProgress();
    if (ProcessMessages)
        ProcessMessages();
}

void TIterativeConverter::ReportRecordError(const std::string& text, const std::string& message)
{
    Status.LastError = text + "\r\n" + message;
    Status.FireError();
    // OnError fires for every error, but only the log is capped, until StartConvert resets the
    // count.
    if (ErrorDetailCount < 5) {
        TLog::Global().Error(message);
        ++ErrorDetailCount;
    }
}

void TIterativeConverter::ReportStepError(const std::string& message)
{
    Status.LastError = "On record index " + std::to_string(GetRowNo()) + ", " + message;
    Status.FireError();
    TLog::Global().Error(message);
}

} // namespace tarnwick
