#include "dbwrite/CopyExecutor.h"

#include "connection/CopyLoader.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

TCopyExecutor::TCopyExecutor() = default;
TCopyExecutor::~TCopyExecutor() = default;

std::unique_ptr<TCopyLoader> TCopyExecutor::MakeLoader()
{
    const TTableStruct& table = *SqlCreator->TableStruct();
    return std::make_unique<TCopyLoader>(Conn(), table.Schema, table.TableName, *FieldNames);
}

void TCopyExecutor::Prepare()
{
    BatchSize_ = kBatchRows;
    SqlCreator->PrepareSql();
    Loader = MakeLoader();
    Slots.assign(static_cast<std::size_t>(FieldCount()), std::string());
    SlotState.assign(static_cast<std::size_t>(FieldCount()), 0);
    ClearBatch();
    RunRows = 0;
    BatchStart = 0;
    Failures.clear();
    HeldInDoubt = 0;
    Rows.reserve(kBatchBytes + 64 * 1024);
    RowEnds.reserve(static_cast<std::size_t>(kBatchRows));
}

void TCopyExecutor::StartRecord() { std::fill(SlotState.begin(), SlotState.end(), 0); }

void TCopyExecutor::SetValue(int recordIndex, int fieldIndex, const std::string& value)
{
    (void)recordIndex;
    const auto i = static_cast<std::size_t>(fieldIndex);
    try {
        SlotState.at(i) = SqlCreator->CopyValue(fieldIndex, value, Slots[i]) ? 2 : 1;
    } catch (const Exception& e) {
        RaiseSetValue(Name(), fieldIndex, e);
    }
}

void TCopyExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    for (std::size_t i = 0; i < SlotState.size(); ++i) {
        if (SlotState[i] == 0)
            ThrowIncomplete(i);
    }
    if (NumberRows) {
        Rows += std::to_string(RowCount());
        Rows.push_back('\t');
    }
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        if (i > 0)
            Rows.push_back('\t');
        if (SlotState[i] == 1)
            Rows += "\\N";
        else
            AppendCopyText(Rows, Slots[i]);
    }
    Rows.push_back('\n');
    RowEnds.push_back(Rows.size());
    ++RunRows;
    StartRecord();
    if (RowCount() == 1) {
        try {
            BeforeCopy();
            Loader->Begin();
            Streaming = true;
        } catch (const Exception&) {
            SafeAfterFailure();
            Streaming = false;   // the batch is sent again, and reported, when it ends
        }
    }
    if (Streaming && Rows.size() - SentBytes >= kSendBytes)
        SendPending();
    if (static_cast<int>(RowCount()) >= kBatchRows || Rows.size() >= kBatchBytes)
        Flush();
    if (!Failures.empty())
        Report(false);
}

void TCopyExecutor::Finish()
{
    if (RowCount() > 0)
        Flush();
    Report(true);
}

int TCopyExecutor::UnsettledRowCount() const
{
    if (RowCount() == 0)
        return 0;
    const long long ended = RunRows - RunRows % GroupRows;
    return ended > BatchStart ? static_cast<int>(ended - BatchStart) : 0;
}

void TCopyExecutor::Settle()
{
    if (RowCount() > 0)
        Flush();
    Report(false);
}

std::string_view TCopyExecutor::RowsText(std::size_t first, std::size_t last) const
{
    const std::size_t from = first == 0 ? 0 : RowEnds[first - 1];
    return std::string_view(Rows).substr(from, RowEnds[last - 1] - from);
}

void TCopyExecutor::SendPending()
{
    try {
        Loader->AddRows(std::string_view(Rows).substr(SentBytes));
        SentBytes = Rows.size();
    } catch (const Exception&) {
        Loader->Abort("the rows could not be sent");
        Streaming = false;
    }
}

void TCopyExecutor::SendRows(std::size_t first, std::size_t last)
{
    try {
        BeforeCopy();
        Loader->Begin();
        try {
            Loader->AddRows(RowsText(first, last));
        } catch (...) {
            Loader->Abort("the rows could not be sent");
            throw;
        }
        Loader->Finish();
        AfterCopy(last - first);
    } catch (...) {
        SafeAfterFailure();
        throw;
    }
}

void TCopyExecutor::SafeAfterFailure()
{
    try {
        AfterFailure();
    } catch (...) {   // the failure that led here is the one reported
    }
}

void TCopyExecutor::Flush()
{
    InDoubtRows_ = 0;
    try {
        SendBatch();
    } catch (...) {
        ClearBatch();
        throw;
    }
    HeldInDoubt += InDoubtRows_;
    InDoubtRows_ = 0;
    ClearBatch();
}

void TCopyExecutor::SendBatch()
{
    if (IsStopRequested()) {
        // Nothing more is sent; the server discards the rows streamed so far.
        Loader->Abort("the run was stopped");
        SafeAfterFailure();
        KeepRows(0, RowCount(), Exception(StoppedText(RowCount())));
        return;
    }
    bool ending = false;
    try {
        if (Streaming)
            SendPending();
        if (!Streaming)
            throw Exception("the batch was not sent whole");
        Streaming = false;
        ending = true;
        Loader->Finish();
        AfterCopy(RowCount());
    } catch (const Exception& e) {
        SafeAfterFailure();
        // Before the end of the COPY was sent the server cannot have kept a row.
        if (ending ? LostWhileSending(static_cast<int>(RowCount())) : !Conn().IsOpen())
            KeepRows(0, RowCount(), e);
        else
            Isolate(0, RowCount());
    }
}

void TCopyExecutor::Isolate(std::size_t first, std::size_t last)
{
    if (!Conn().IsOpen()) {
        // Lost while an earlier part was sent: nothing more can be.
        KeepRows(first, last, Exception("no connection to the server"));
        return;
    }
    if (IsStopRequested()) {
        // A stop cancelled the batch, or came before it was sent.
        KeepRows(first, last, Exception(StoppedText(last - first)));
        return;
    }
    if (last - first == 1) {
        try {
            SendRows(first, last);
        } catch (const Exception& e) {
            LostWhileSending(1);
            KeepRows(first, last, e);
        }
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    for (const auto& [from, to] : {std::pair(first, middle), std::pair(middle, last)}) {
        if (to - from == 1) {
            Isolate(from, to);
            continue;
        }
        try {
            SendRows(from, to);
        } catch (const Exception& e) {
            if (LostWhileSending(static_cast<int>(to - from)))
                KeepRows(from, to, e);
            else
                Isolate(from, to);
        }
    }
}

void TCopyExecutor::KeepRows(std::size_t first, std::size_t last, const Exception& cause)
{
    for (std::size_t row = first; row < last; ++row)
        Failures.push_back({BatchStart + static_cast<long long>(row), RowData(row),
                            row == first ? cause.message() : std::string()});
}

std::string TCopyExecutor::RowData(std::size_t row) const
{
    // As the multi-row method keeps a row: its SQL literals.
    const std::string_view text = RowsText(row, row + 1);
    std::vector<std::optional<std::string>> values = SplitCopyRow(text.substr(0, text.size() - 1));
    if (NumberRows && !values.empty())
        values.erase(values.begin());
    std::string data = "\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            data += ",";
        data += values[i] ? SqlCreator->StoredValueLiteral(static_cast<int>(i), *values[i]) : std::string("null");
    }
    return data;
}

void TCopyExecutor::Report(bool all)
{
    if (Failures.empty())
        return;
    // A run that cannot go on hears of every failure at once.
    all = all || !Conn().IsOpen() || IsStopRequested();
    const long long due = RunRows - RunRows % GroupRows;
    ClearFailures();
    std::string messages;
    std::vector<Failure> later;
    for (Failure& failure : Failures) {
        if (!all && failure.Row >= due) {
            later.push_back(std::move(failure));
            continue;
        }
        ErrorData_ += failure.Data;
        ++FailedRows_;
        if (!failure.Message.empty())
            messages += failure.Message + "\r\n";
    }
    Failures = std::move(later);
    if (FailedRows_ == 0)
        return;
    InDoubtRows_ = HeldInDoubt;
    HeldInDoubt = 0;
    throw Exception(messages);
}

void TCopyExecutor::ClearBatch()
{
    Rows.clear();
    RowEnds.clear();
    SentBytes = 0;
    Streaming = false;
    BatchStart = RunRows;
}

} // namespace tarnwick
