/*
 * Runs a loaded session item by item, lets the grid data converter move each item's records and
 * reports every step through the outputer, the optional batch outputer and the global log. Execute
 * prepares the run: it relays an outer stop, drops a log file that is also a source, binds the
 * convert outputer to the converter's status, then calls Convert. Convert classes each item as
 * success, partly or failed, totals the rows, finishes the shared writer and moves the files that
 * succeeded. Stop only sets atomic flags and cancels; the run's own thread sends "Stopped" through
 * ReportStop, at most once per stop.
 */
#include "convert/SessionExecutor.h"

#include "convert/ConvertItem.h"
#include "convert/ConvertSessionRun.h"
#include "convert/GridDataConverter.h"
#include "convert/Outputer.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"
#include "session/DataConvertModel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarnwick {
namespace {

// Thrown for an item whose source file is a log file of the run, so that item fails in the walk.
const char* const kLogFileIsSource = "Log File can not set to Source Data File.";

} // namespace

// Compares by enum value, so Failed beats Partly and Partly beats Success; on a tie a is returned.
// Example: Worse(Partly, Failed) checks 1 >= 2, which is false, and gives Failed.
TRunOutcome Worse(TRunOutcome a, TRunOutcome b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

bool TExecutableSession::NeedWriteData() { return ConvertItem().NeedWriteData(); }

std::string TExecutableSession::CurrentSourceDesc()
{
    const TConvertItem& item = ConvertItem();
    return item.SourceOptions ? item.SourceOptions->GetSourceDesc() : std::string();
}

std::string TExecutableSession::GetSourceItemName()
{
    const TConvertItem& item = ConvertItem();
    return item.SourceOptions ? item.SourceOptions->GetSourceItemName() : std::string();
}

std::string TExecutableSession::GetDestItemName()
{
    const TConvertItem& item = ConvertItem();
    return item.DestOptions ? item.DestOptions->GetDestName() : std::string();
}

TConvertSessionExecutor::TConvertSessionExecutor() : Converter(std::make_unique<TGridDataConverter>()) {}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TExecutableSession* session)
{
    TSessionExecutor::SetSession(session);
    // The converter works on the session's current item through this pointer; clearing the session
    // clears it too.
    Converter->SetConvertItem(session ? &session->ConvertItem() : nullptr);
}

void TConvertSessionExecutor::SetConvertSession(TConvertSession& session)
{
    // The executor owns the adapter, so the raw Session pointer stays valid while this link is
    // kept.
    SessionLink = std::make_unique<TConvertSessionRun>(session);
    SetSession(SessionLink.get());
}

void TConvertSessionExecutor::Stop()
{
    // Only flags and the cancel here: Stop may come from another thread. The
    // run's own thread sends "Stopped" when it has ended the item.
    StopRequested = true;
    // Paired with ReportStop, which sends "Stopped" once for this request.
    StopToReport = true;
    Converter->Stop();
    StopRequest.Request();
}

void TConvertSessionExecutor::ReportStop()
{
    // exchange clears the flag in the same step, so the calls after each item and at the end send
    // "Stopped" only once per stop.
    if (StopToReport.exchange(false)) {
        LastStopReported = true;
        Send("Stopped");
    }
}

void TConvertSessionExecutor::Send(const std::string& text)
{
    if (Outputer)
        Outputer->Output(text);
    // Every line reaches the debug log, even when no outputer is set.
    TLog::Global().Debug(text);
}

bool TConvertSessionExecutor::Execute()
{
    // A stop of the caller's run (a signal on the command line) stops this one.
    TStopRequest* outer = CurrentStop();
    // The hook forwards the outer stop for as long as relay lives; the check below catches a stop
    // that came before the hook was in place.
    const TStopRequest::THook relay(outer, [this] { Stop(); });
    if (outer && outer->IsRequested())
        Stop();
    const TStopScope scope(StopRequest);
    // Both are reset at the start of each run, so Outcome and StopReported describe only this
    // Execute.
    LastOutcome = TRunOutcome::Success;
    LastStopReported = false;
    if (KeepTemplateCopy)
        WriteTemplateCopy();
    bool result = false;
    try {
        if (!Session)
            throw Exception("TConvertSessionExecutor.Execute: no session.");
        // Before the first line: a log file that is a source takes none. Its
        // item then fails in the walk, so the report keeps its block.
        RefusedLogFile.clear();
        // The result is ignored here; the call matters only for its side effect of dropping the
        // outputer's log file before anything is written to it.
        for (const std::string& source : Session->SourceFiles())
            LogFileIsSource(source);
        ItemCount = Session->ItemCount();
        if (BatchOutputer) {
            BatchOutputer->Start();
            BatchOutputer->SetItemCount(ItemCount);
        }
        // A null outputer also fails this cast and ends the run as Failed.
        ConvertOutputer = dynamic_cast<TConvertOutputer*>(Outputer);
        if (!ConvertOutputer)
            throw Exception("TConvertSessionExecutor.Execute: the outputer is not a convert outputer.");
        ConvertOutputer->SetStatus(&Converter->Status);
        ConvertOutputer->Bind();
        Convert();
        result = true;
    } catch (const std::exception& e) {
        // Any exception from the preparation or from Convert makes the run Failed, and Execute
        // returns false.
        LastOutcome = TRunOutcome::Failed;
        const std::string message = e.what();
        try {
            if (Outputer)
                Outputer->Output(message);
        } catch (const std::exception&) {
            // The log file itself failed; the error log below still gets the message.
        }
        TLog::Global().Error("In TConvertSessionExecutor.Execute, " + message);
    }
    // Called after every run, whether it failed or not.
    if (ReportErrorLog)
        ReportErrorLog("Convert Has Exception.");
    return result;
}

bool TConvertSessionExecutor::LogFileIsSource(const std::string& sourceFile)
{
    // Once the outputer's log file has been cleared, later calls still match that file through
    // RefusedLogFile. The session's own LogFile is only compared and never cleared.
    const bool outputerLog = Outputer && platform::isSameFile(sourceFile, Outputer->GetLogFile());
    if (outputerLog) {
        RefusedLogFile = Outputer->GetLogFile();
        Outputer->SetLogFile("");
    }
    return outputerLog || platform::isSameFile(sourceFile, RefusedLogFile) ||
           platform::isSameFile(sourceFile, Session->LogFile());
}

void TConvertSessionExecutor::Convert()
{
    const std::string itemWord = SetItemWord(Session->SourceType());
    TotalConverted = 0;
    std::vector<std::string> failed;
    std::vector<std::string> succeeded;
    int attempted = 0;
    Send("Start Convert");
    // With no items and no missing-source text, the run stays Success and only the start and total
    // lines are sent.
    if (ItemCount == 0) {
        // A set whose folder is missing is no empty set: say which folder.
        const std::string missing = Session->MissingSourceText();
        if (!missing.empty()) {
            LastOutcome = TRunOutcome::Failed;
            Send(missing);
            TLog::Global().Error(missing);
        }
    }
    // A stop is checked before each item; attempted counts the items that were entered, for the
    // summary.
    for (int i = 0; i < ItemCount && !StopRequested; ++i) {
        ++attempted;
        std::string name;
        try {
            Session->ConfigOne(i);
            name = Session->CurrentSourceDesc();
            const TConvertItem& item = Session->ConvertItem();
            if (item.SourceOptions && LogFileIsSource(item.SourceOptions->GetSourceFile()))
                throw Exception(kLogFileIsSource);
        } catch (const std::exception& e) {
            // CurrentSourceDesc may itself throw after a failed ConfigOne, which NameAfterFailure
            // handles.
            if (name.empty())
                name = NameAfterFailure(i);
            ReportItemFailure("ConvertSession.ConfigOne(" + std::to_string(i) + ")", e.what());
            failed.push_back(name);
            continue;
        }
        if (Session->NeedWriteData()) {
            try {
                Converter->Execute();
            } catch (const std::exception& e) {
                // Prefers the converter's current step text when it is non-empty, else the
                // exception text; snprintf below cuts the line at 511 characters.
                const std::string reason = *Converter->Step ? Converter->Step : e.what();
                char text[512];
                std::snprintf(text, sizeof text, "MaybeExceptReason: %s , DataIndex: %d. ", reason.c_str(),
                              Converter->DataIndex);
                TLog::Global().Debug(text);
                // Rows that reached the table before the item failed (a lost
                // connection, a bad-record file that took no more) stay there.
                TotalConverted += Converter->Status.ConvertedRows;
                // A stopped item makes the run at least Partly, but not Failed, because it is not
                // passed to ReportItemFailure.
                if (StopRequested) {
                    // The stop cancelled what the item waited for: it is stopped, not failed.
                    TLog::Global().Debug("Stopped: " + std::string(e.what()));
                    ReportStop();
                    LastOutcome = Worse(LastOutcome, TRunOutcome::Partly);
                    failed.push_back(name);
                    ReportBatchItem("Partly");
                    continue;
                }
                // Sends "Stopped" if a stop arrived while the item ran.
                ReportStop();
                ReportItemFailure("GridDataConverter.Execute", e.what());
                failed.push_back(name);
                continue;
            }
            ReportStop();
        } else {
            // No data to write: the counters read below are reset.
            Converter->ResetCounters();
        }
        try {
            // A failure here is only logged; the item is still classed by its counts.
            Session->AfterConvertOne(i);
        } catch (const std::exception& e) {
            TLog::Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
        }
        TotalConverted += Converter->Status.ConvertedRows;
        // Any stop, error or left-out value marks the item partly. Example: ErrorCount 3 with 50
        // rows gives a batch line "Partly" with 50 rows, and the name goes into the failed list.
        const bool partly =
            Converter->IsStopped() || Converter->Status.ErrorCount > 0 || Converter->Status.LeftOutValues > 0;
        if (partly) {
            LastOutcome = Worse(LastOutcome, TRunOutcome::Partly);
            failed.push_back(name);
        } else {
            succeeded.push_back(name);
        }
        ReportBatchItem(partly ? "Partly" : "Success");
    }
    ReportStop();
    // A shared writer whose last item never finished it still sends the rows
    // of the items before; after a stop it keeps them as not loaded.
    const int convertedBefore = Converter->Status.ConvertedRows;
    const bool finishFailed = !Converter->FinishOpenWriter().empty();
    TotalConverted -= convertedBefore - Converter->Status.ConvertedRows;
    // After a stop, a failed finish is not marked Failed; the run is at least Partly.
    if (StopRequested)
        LastOutcome = Worse(LastOutcome, TRunOutcome::Partly);
    else if (finishFailed)
        LastOutcome = TRunOutcome::Failed;
    // Cleared so the next Execute does not start already stopped.
    StopRequested = false;
    StopRequest.Clear();
    Send("Total Convert Records: " + std::to_string(TotalConverted));
    Send("End Convert");
    // Summary only for sets of more than one item. Example: 5 items, a stop after 3 with 1 failed
    // gives Total 5, Converted 3, Succeeded 2, Failed (partly) 1.
    if (ItemCount > 1) {
        const int failedCount = static_cast<int>(failed.size());
        Send("Total " + std::to_string(ItemCount) + " " + itemWord);
        Send("Converted " + std::to_string(attempted) + " " + itemWord);
        Send("Succeeded " + std::to_string(attempted - failedCount) + " " + itemWord);
        Send("Failed (partly) " + std::to_string(failedCount) + " " + itemWord);
        if (!failed.empty()) {
            Send("Failed (partly) " + itemWord + ":");
            for (const std::string& name : failed)
                Send(name);
        }
    }
    if (BatchOutputer)
        BatchOutputer->SetTotalRecords(TotalConverted);
    // A file left in place would be loaded again by the next run: say so.
    for (const std::string& failure : Session->MoveConvertedFiles(succeeded)) {
        LastOutcome = Worse(LastOutcome, TRunOutcome::Partly);
        Send(failure);
    }
}

std::string TConvertSessionExecutor::NameAfterFailure(int index)
{
    std::string name;
    try {
        name = Session->CurrentSourceDesc();
    } catch (const std::exception&) {
        // The session cannot name it either; the index does.
    }
    // Example: index 3 with no description gives "Item on index: 3".
    return name.empty() ? "Item on index: " + std::to_string(index) : name;
}

void TConvertSessionExecutor::ReportItemFailure(const std::string& place, const std::string& message)
{
    // Overrides any earlier outcome: one failed item makes the whole run Failed.
    LastOutcome = TRunOutcome::Failed;
    Send("Convert Failed");
    Send("ConvertSessionExecutor.Convert " + place + " Exception");
    Send(message);
    // The message is trimmed before the exact comparison.
    if (TrimText(message) == "I/O error 32")
        Send("Please close data file if it is opened in other application.");
    ReportBatchItem("Failed");
    TLog::Global().Error("In " + place + ", " + message);
}

void TConvertSessionExecutor::ReportBatchItem(const std::string& word)
{
    if (!BatchOutputer)
        return;
    BatchOutputer->SetItemSource(Session->GetSourceItemName());
    BatchOutputer->SetItemStatus(word);
    // Failed items get no row count in the batch report.
    if (word != "Failed")
        BatchOutputer->SetItemRows(Converter->Status.ConvertedRows);
    BatchOutputer->SetItemDest(Session->GetDestItemName());
}

void TConvertSessionExecutor::WriteTemplateCopy()
{
    if (!Session)
        return;
    std::string fileName;
    try {
        // An empty DefaultExt gives a name ending in "recent.".
        fileName = GetAppDataFolder("Tarnwick") + "recent." + Session->DefaultExt();
        // Not through a link at the name: it could point at any file of the user's.
        const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        const bool written = fd >= 0 && ::write(fd, "\r\n", 2) == 2;
        // errno is read before close, which could change it; it belongs to open or write,
        // whichever failed.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!written)
            throw Exception(std::strerror(error));
    } catch (const std::exception& e) {
        TLog::Global().Debug("Cannot create template session file \"" + fileName + "\": " + e.what());
        // Without a writable file the session is not saved.
        return;
    }
    try {
        // After saving, the whole file is read back and put into the debug log.
        Session->SaveModels(fileName);
        std::ifstream in(fileName, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        TLog::Global().Debug(text.str());
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("Cannot dump session file: ") + e.what());
    }
}

} // namespace tarnwick
