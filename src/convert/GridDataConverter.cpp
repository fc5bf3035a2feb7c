#include "convert/GridDataConverter.h"

#include "convert/ConvertItem.h"
#include "dbwrite/DataWriter.h"
#include "log/Log.h"
#include "platform/DataReader.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarnwick {
namespace {

void Trace(const char* text) { TLog::Global().Debug(text); }

std::size_t CharacterCount(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

} // namespace

void TGridDataConverter::Init()
{
    if (!ConvertItem)
        throw Exception("TGridDataConverter.Init: no convert item.");
    DataReader = nullptr;
    DataWriter = nullptr;
    BadFileStarted = false;
    BadFileBroken.clear();
    Holds = false;
    LimitPassed = false;
    CurrentRowNo = 0;
    LimitRowNo = 0;
    Held.clear();
    GroupRecords.clear();
    GroupTexts.clear();
    Trace("TGridDataConverter.Init ConvertItem.Prepare");
    ConvertItem->Prepare();
    Trace("TGridDataConverter.Init DataReader");
    DataReader = ConvertItem->DataReader;
    Trace("TGridDataConverter.Init DataWriter");
    DataWriter = ConvertItem->DataWriter;
    Trace("TGridDataConverter.Init BadFileCreator");
    BadFileCreator = ConvertItem->BadFileCreator();
    ErrorsToAllow = ConvertItem->GetErrorsToAllow();
    if (!DataReader || !DataWriter)
        throw Exception("TGridDataConverter.Init: the item has no data reader or data writer.");
    Status.SourceDesc = DataReader->GetDesc();
    Status.DestDesc = DataWriter->GetDesc();
    NeedDebugOnRecordLevel = true;
    TLog::Global().Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
    Trace("TGridDataConverter.Init DataReader.Open");
    DataReader->Open();
    Trace("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
    ConvertItem->DoAfterDataReaderOpen();
    // The item may have laid the source out onto the writer's fields.
    DataReader = ConvertItem->DataReader;
    Trace("TGridDataConverter.Init BadFileCreator.StartCreate");
    if (BadFileCreator) {
        BadFileCreator->StartCreate();
        BadFileStarted = true;
    }
    FieldCount = DataReader->GetFieldCount();
    Refs.assign(static_cast<std::size_t>(FieldCount), {});
    Values.assign(static_cast<std::size_t>(FieldCount), std::string());
}

void TGridDataConverter::CalcTotalRows()
{
    Status.TotalRows = DataReader->GetTotalRows();
    TLog::Global().Debug("CalcTotalRows: " + std::to_string(Status.TotalRows));
}

bool TGridDataConverter::IsTotalUnknown() const { return DataReader->IsTotalRowsUnknown(); }

int TGridDataConverter::GetRowNo() const
{
    if (LimitRowNo > 0)
        return LimitRowNo;
    return DataReader ? DataReader->GetRowNo() : 0;
}

std::string TGridDataConverter::Position() const { return DataReader->GetPositionText(); }

void TGridDataConverter::StartConvert()
{
    TIterativeConverter::StartConvert();
    try {
        if (ConvertItem->OwnsWriterStart()) {
            Trace("TGridDataConverter.StartConvert DataWriter.BeforeWork");
            ConvertItem->StartWriter();
        }
        Holds = DataWriter->HoldsRecordErrors();
        if (Holds)
            DataWriter->SetErrorAllowance(ErrorsToAllow > 0 ? ErrorsToAllow - Status.ErrorCount : -1);
        Trace("TGridDataConverter.StartConvert DataReader.GotoIndex");
        if (!DataReader->IsTotalRowsUnknown() && DataReader->GetTotalRows() > 0)
            DataReader->GotoIndex(1);
        Trace("TGridDataConverter.StartConvert Done");
    } catch (const Exception& e) {
        ReportStepError(e.message());
        throw Exception(e.message());
    }
}

bool TGridDataConverter::HasNext()
{
    // Records were read past the one that stopped the run: the loop goes on to its stop.
    if (LimitRowNo > 0)
        return true;
    return DataReader->HasNext();
}

void TGridDataConverter::Next()
{
    if (LimitRowNo > 0) {
        ++LimitRowNo;
        return;
    }
    const int before = DataReader->GetRowNo();
    try {
        DataReader->Next();
    } catch (const Exception& e) {
        ReadError(e);
        // A reader that cannot move past a bad record would repeat it forever.
        if (DataReader->GetRowNo() == before)
            Stop();
    }
}

void TGridDataConverter::ConvertOneRecord()
{
    CurrentRowNo = DataReader->GetRowNo();
    ConvertRecordValues();
}

bool TGridDataConverter::SetRecordValues(int count)
{
    int field = 0;
    try {
        DataWriter->SetValues(Refs.data(), count, field);
    } catch (const Exception& e) {
        TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(field) + ")");
        SetValueError(field, *Refs[static_cast<std::size_t>(field)].Text, e.message());
        return false;
    }
    return true;
}

void TGridDataConverter::ConvertRecordValues()
{
    DataWriter->StartRecord();
    // The record's values are read first and handed to the writer in one call;
    // the reader's own texts where it lends them: no copy per value.
    DataReader->FilteredValueRefs(Refs.data(), FieldCount);
    for (int i = 0; i < FieldCount; ++i) {
        TDataReader::TValueRef& value = Refs[static_cast<std::size_t>(i)];
        if (value.Text)
            continue;
        try {
            Values[static_cast<std::size_t>(i)] = DataReader->FilteredValue(i);
            value.Text = &Values[static_cast<std::size_t>(i)];
        } catch (const Exception& e) {
            // The values before it are set first, as one by one they were set before it was read.
            if (!SetRecordValues(i))
                return;
            TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
            ReadError(e);
            return;
        }
    }
    if (!SetRecordValues(FieldCount))
        return;
    try {
        DataWriter->Write();
    } catch (const Exception& e) {
        if (Status.ErrorCount < 20)
            TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + Position() + ": " + e.message());
        else if (Status.ErrorCount == 20)
            TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
        WriteError(e.message());
        return;
    }
    if (!Holds || LimitPassed)
        return;
    // The record a group's refused rows are reported at, as the multi-row method reports them.
    const long long written = DataWriter->GetWrittenRowCount();
    if (written % DataWriter->GetGroupRowCount() == 0)
        KeepGroupRecord(written - 1);
    ReportSettled();
}

void TGridDataConverter::HoldError(const std::string& text, const std::string& message, const std::string& badData)
{
    Held.push_back({text, message, badData, GetRowNo()});
    try {
        DataWriter->HoldRecordError();
    } catch (const Exception& e) {
        WriteError(e.message());
        return;
    }
    ReportSettled();
}

void TGridDataConverter::SettleHeld()
{
    try {
        DataWriter->Settle();
    } catch (const Exception& e) {
        TLog::Global().Debug("TGridDataConverter DataWriter.Settle " + Position() + ": " + e.message());
        WriteError(e.message());
    }
    ReportSettled();
}

void TGridDataConverter::ReportSettled()
{
    const std::vector<TSettledError> settled = DataWriter->TakeSettled();
    std::size_t next = 0;
    for (; next < settled.size() && !LimitPassed && BadFileBroken.empty(); ++next) {
        const TSettledError& error = settled[next];
        int rowNo = CurrentRowNo;
        if (error.Held) {
            if (Held.empty())
                continue;
            const HeldError held = std::move(Held.front());
            Held.pop_front();
            ++Status.ErrorCount;
            ReportRecordError(held.Text, held.Message);
            if (!held.BadData.empty())
                KeepRejected([&](TBadRecordSink& bad) { bad.WriteFailedData(held.BadData); });
            rowNo = held.RowNo;
        } else {
            DropGroupRecords(error.GroupEnd);
            const bool known = !GroupRecords.empty() && GroupRecords.front().Row == error.GroupEnd;
            if (known)
                rowNo = GroupRecords.front().RowNo;
            Status.ErrorCount += std::max(1, error.Rows);
            ReportRecordError(known ? GroupRecordText(GroupRecords.front()) : SettledErrorText(), error.Message);
            const bool kept = KeepRejected([&](TBadRecordSink& bad) { bad.WriteFailedData(error.Data); });
            ReportInDoubt(error.InDoubt, kept);
        }
        if (error.Stops)
            PassLimit(rowNo);
    }
    DropGroupRecords(DataWriter->GetFirstOpenRow());
    if (settled.empty())
        return;
    if (!BadFileBroken.empty()) {
        // The records after the one the bad file could not take are neither
        // loaded nor kept: they count as not read.
        int unreported = static_cast<int>(Held.size());
        for (; next < settled.size(); ++next)
            unreported += settled[next].Held ? 0 : std::max(1, settled[next].Rows);
        Held.clear();
        Status.ConvertedRows = std::max(0, CurrentRowNo - Status.ErrorCount - unreported);
        EndBroken(BadFileBroken);
    }
    EndIfBroken();
}

void TGridDataConverter::PassLimit(int rowNo)
{
    LimitPassed = true;
    Held.clear();
    if (CurrentRowNo > rowNo)
        LimitRowNo = rowNo;
}

bool TGridDataConverter::KeepRejected(const std::function<void(TBadRecordSink&)>& write)
{
    if (!BadFileCreator || !BadFileStarted || !BadFileBroken.empty())
        return false;
    try {
        write(*BadFileCreator);
    } catch (const Exception& e) {
        BadFileBroken = e.message();
        return false;
    }
    return true;
}

void TGridDataConverter::EndIfBroken()
{
    std::string broken = DataWriter->GetBrokenReason();
    if (broken.empty())
        broken = BadFileBroken;
    if (broken.empty())
        return;
    CountConverted();
    EndBroken(broken);
}

void TGridDataConverter::EndBroken(const std::string& reason)
{
    ReportStepError(reason);
    Status.Finish();
    throw Exception(reason);
}

void TGridDataConverter::ReadError(const Exception& error)
{
    const std::string text = "Read Data Error, at: " + Position();
    // The source text of a record that cannot be read is kept with the other
    // rejected records, so it is not lost.
    const auto* readError = dynamic_cast<const TDataReadError*>(&error);
    const std::string data = readError && !readError->RecordText.empty() ? "\r\n" + readError->RecordText : "";
    if (Holds && !LimitPassed) {
        HoldError(text, error.message(), data);
        return;
    }
    ++Status.ErrorCount;
    ReportRecordError(text, error.message());
    if (!data.empty())
        KeepRejected([&](TBadRecordSink& bad) { bad.WriteFailedData(data); });
    EndIfBroken();
}

void TGridDataConverter::SetValueError(int fieldIndex, const std::string& value, const std::string& message)
{
    const std::string text = "Set Value Error, at " + Position() + ", Col: " + std::to_string(fieldIndex) + " [" +
                             DataReader->GetFieldName(fieldIndex) + "]" + ", Value: " + value;
    if (Holds && !LimitPassed) {
        std::string data;
        KeepRejected([&](TBadRecordSink& bad) {
            // No reader behind the bad-record file: nothing to keep, not an empty line.
            const std::string record = bad.CurrentRecordText();
            if (!record.empty())
                data = "\r\n" + record;
        });
        HoldError(text, message, data);
        return;
    }
    ++Status.ErrorCount;
    ReportRecordError(text, message);
    KeepRejected([](TBadRecordSink& bad) { bad.WriteCurrentRecord(); });
    EndIfBroken();
}

void TGridDataConverter::WriteError(const std::string& message)
{
    const bool batch = DataWriter->IsBatchWrite();
    if (batch)
        CountFailedGroup();
    else
        ++Status.ErrorCount;
    ReportRecordError(WriteErrorText(), message);
    const bool kept = batch ? KeepRejected([this](TBadRecordSink& bad) { bad.WriteFailedData(DataWriter->GetFailedData()); })
                            : KeepRejected([](TBadRecordSink& bad) { bad.WriteCurrentRecord(); });
    ReportInDoubt(DataWriter->GetInDoubtRowCount(), kept);
    EndIfBroken();
}

std::string TGridDataConverter::SettledErrorText() const
{
    // After the last record the reader may have no values to show.
    try {
        return WriteErrorText();
    } catch (const Exception&) {
        return "Write Data Error, at: " + Position() + "\r\n";
    }
}

std::string TGridDataConverter::WriteErrorText() const
{
    std::vector<std::string> values;
    for (int i = 0; i < FieldCount; ++i)
        values.push_back(DataReader->GetFieldValue(i));
    return WriteErrorText(Position(), values);
}

std::string TGridDataConverter::WriteErrorText(const std::string& position, const std::vector<std::string>& values)
{
    std::string text = "Write Data Error, at: " + position + "\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string raw = TrimText(values[i]);
        text += "Col: " + std::to_string(i) + "  Value: " + raw + "  Length: " + std::to_string(CharacterCount(raw)) + "\r\n";
    }
    return text;
}

// The position and values go into one buffer, each after its length: a
// record per group is kept (with the merge, every record), and only a group
// with refused rows needs the text.
void TGridDataConverter::KeepGroupRecord(long long row)
{
    const auto put = [this](const std::string& text) {
        const auto size = static_cast<std::uint32_t>(text.size());
        GroupTexts.append(reinterpret_cast<const char*>(&size), sizeof size);
        GroupTexts += text;
    };
    GroupRecords.push_back({row, CurrentRowNo, GroupTexts.size()});
    put(Position());
    for (int i = 0; i < FieldCount; ++i)
        put(DataReader->GetFieldValue(i));
}

std::string TGridDataConverter::GroupRecordText(const GroupRecord& record) const
{
    std::size_t at = record.Offset;
    const auto take = [&] {
        std::uint32_t size = 0;
        std::memcpy(&size, GroupTexts.data() + at, sizeof size);
        at += sizeof size + size;
        return GroupTexts.substr(at - size, size);
    };
    const std::string position = take();
    std::vector<std::string> values;
    for (int i = 0; i < FieldCount; ++i)
        values.push_back(take());
    return WriteErrorText(position, values);
}

void TGridDataConverter::DropGroupRecords(long long before)
{
    while (!GroupRecords.empty() && GroupRecords.front().Row < before)
        GroupRecords.pop_front();
    if (GroupRecords.empty())
        GroupTexts.clear();
}

// The server can end after it committed rows and before it said so. Such rows
// are counted as not written and kept with the rejected records, like the rows
// it refused; this line keeps them from being loaded twice without a look.
void TGridDataConverter::ReportInDoubt(int rows, bool kept)
{
    if (rows == 0)
        return;
    const bool one = rows == 1;
    const std::string where = kept ? "Kept in the bad file " + BadFileCreator->BadFileName() + "; look" : "Look";
    ReportStepError(std::to_string(rows) + (one ? " row" : " rows") +
                    " may be in the table although counted as not loaded: the connection was lost while " +
                    (one ? "it was" : "they were") + " being written. " + where + " in the table before loading " +
                    (one ? "it" : "them") + " again.");
}

// Every row of a failed group is one record error.
void TGridDataConverter::CountFailedGroup()
{
    Status.ErrorCount += std::max(1, DataWriter->GetFailedRowCount());
}

void TGridDataConverter::RunAfterWork()
{
    Trace("TGridDataConverter.EndConvert DataWriter.AfterWork");
    ConvertItem->FinishWriter();
    Trace("TGridDataConverter.EndConvert Done");
}

void TGridDataConverter::ReportFinishFailure(const std::string& message)
{
    // The item's writer: a shared one may be finished by an item that failed
    // before it took the writer over.
    const TDataWriter* writer = ConvertItem->DataWriter;
    if (!writer || !writer->IsBatchWrite()) {
        ReportStepError(message);
        return;
    }
    const int failed = std::max(1, writer->GetFailedRowCount());
    Status.ErrorCount += failed;
    Status.ConvertedRows = std::max(0, Status.ConvertedRows - failed);
    const std::string data = writer->GetFailedData();
    const bool kept = KeepRejected([&](TBadRecordSink& bad) { bad.WriteFailedData(data); });
    if (!kept && !data.empty())
        TLog::Global().Error("Rows not written:" + data);
    ReportStepError(message);
    ReportInDoubt(writer->GetInDoubtRowCount(), kept);
}

void TGridDataConverter::EndConvert()
{
    if (Holds) {
        // The item's held errors are reported within it, in record order.
        const int errors = Status.ErrorCount + HeldErrorCount();
        const bool passed = LimitPassed;
        SettleHeld();
        if (!passed && LimitRowNo > 0) {
            // Records were read past the one that passed the limit: the run stopped there.
            CountConverted();
            ReportErrorLimit();
            ++LimitRowNo;
        } else {
            Status.ConvertedRows = std::max(0, Status.ConvertedRows - (Status.ErrorCount + HeldErrorCount() - errors));
        }
    }
    if (ConvertItem->OwnsWriterEnd()) {
        try {
            RunAfterWork();
        } catch (const Exception& e) {
            ReportFinishFailure(e.message());
            // The rows of the failed group are in the log, but not where rejected records belong.
            if (!BadFileBroken.empty())
                EndBroken(BadFileBroken);
            // As in the middle of the load, a lost connection fails the item.
            const TDataWriter* writer = ConvertItem->DataWriter;
            if (const std::string lost = writer ? writer->GetBrokenReason() : std::string(); !lost.empty())
                EndBroken(lost);
        }
    }
    if (BadFileCreator && BadFileCreator->HasBadRecords())
        ReportStepError("Please see the Bad File: " + BadFileCreator->BadFileName() + ".");
    Status.LeftOutValues = static_cast<int>(DataReader->LeftOutValues().size());
    TIterativeConverter::EndConvert();
}

std::string TGridDataConverter::FinishOpenWriter()
{
    if (!ConvertItem || !ConvertItem->WriterInWork)
        return {};
    // Held errors of an item that failed are reported before the writer goes.
    if (Holds && !Held.empty() && DataWriter == ConvertItem->DataWriter) {
        try {
            SettleHeld();
        } catch (const Exception&) {   // the failure that ended the item is the one reported
        }
    }
    try {
        RunAfterWork();
    } catch (const Exception& e) {
        ReportFinishFailure(e.message());
        return e.message();
    }
    return {};
}

void TGridDataConverter::Cleanup()
{
    // An item that ends the use of a shared writer finishes it even when it
    // failed, so that the pending rows of the earlier items are sent.
    if (ConvertItem && ConvertItem->WriterInWork && ConvertItem->OwnsWriterEnd())
        FinishOpenWriter();
    if (BadFileCreator && BadFileStarted)
        BadFileCreator->EndCreate();
    BadFileStarted = false;
    if (DataReader)
        DataReader->Close();
}

} // namespace tarnwick
