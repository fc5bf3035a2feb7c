/*
 * Output sends a line to the log file when one is named, and otherwise to the echo. The log
 * outputer feeds its optional progress monitor from OnStart and OnProgress and writes the summary
 * at OnEnd.
 */
#include "convert/Outputer.h"

#include "convert/ConvertStatus.h"
#include "convert/ProgressMonitor.h"
#include "log/Log.h"
#include "platform/Exception.h"

namespace tarnwick {

void TOutputer::Output(const std::string& text)
{
    // With neither a log file nor an echo, the text is dropped.
    if (!LogFile.empty())
        WriteLogLine(LogFile, text);
    else if (Echo)
        Echo->Append(text);
}

void TConvertOutputer::Bind()
{
    if (!Status)
        throw Exception("TConvertOutputer.Bind: no status to bind to.");
    // Each assignment replaces the status's handler; the handlers hold this, so the outputer must
    // outlive their use.
    Status->OnError = [this](TConvertStatus&) { OutputError(); };
    Status->OnMessage = [this](TConvertStatus&) { OutputMessage(); };
    Status->OnStart = [this](TConvertStatus&) { OutputStart(); };
    Status->OnEnd = [this](TConvertStatus&) { OutputEnd(); };
    Status->OnProgress = [this](TConvertStatus&) { OutputProgress(); };
}

TLogConvertOutputer::TLogConvertOutputer() = default;
TLogConvertOutputer::~TLogConvertOutputer() = default;

void TLogConvertOutputer::SetProgressMonitor(std::unique_ptr<TProgressMonitor> monitor) { Monitor = std::move(monitor); }

void TLogConvertOutputer::OutputError() { Output(Status->LastError); }

void TLogConvertOutputer::OutputMessage() { Output(Status->Message); }

void TLogConvertOutputer::OutputStart()
{
    if (Monitor) {
        Monitor->Reset();
        Monitor->SetTotal(Status->TotalRows);
    }
}

void TLogConvertOutputer::OutputProgress()
{
    if (Monitor)
        Monitor->SetPosition(Status->ConvertedRows);
}

void TLogConvertOutputer::OutputEnd()
{
    if (Monitor)
        Monitor->Finish(Status->ConvertedRows);
    // Example: "250 records    Elapsed: 00:01:05.  3 rows can not convert."
    std::string line = std::to_string(Status->ConvertedRows) + " records" + "    Elapsed: " + FormatElapsed(Status->ElapsedMs());
    if (Status->ErrorCount > 0)
        line += ".  " + std::to_string(Status->ErrorCount) + " rows can not convert.";
    // Both descriptions are written or neither, and they come before the summary line.
    if (!Status->SourceDesc.empty() && !Status->DestDesc.empty()) {
        Output(Status->SourceDesc);
        Output(Status->DestDesc);
    }
    Output(line);
}

} // namespace tarnwick
