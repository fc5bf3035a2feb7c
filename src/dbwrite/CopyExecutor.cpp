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

void TCopyExecutor::Prepare()
{
    BatchSize_ = kBatchRows;
    SqlCreator->PrepareSql();
    const TTableStruct& table = *SqlCreator->TableStruct();
    Loader = std::make_unique<TCopyLoader>(Conn(), table.Schema, table.TableName, *FieldNames);
    Slots.assign(static_cast<std::size_t>(FieldCount()), std::string());
    SlotState.assign(static_cast<std::size_t>(FieldCount()), 0);
    ClearBatch();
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
        RaiseSetValue("TCopyExecutor", fieldIndex, e);
    }
}

void TCopyExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    for (std::size_t i = 0; i < SlotState.size(); ++i) {
        if (SlotState[i] == 0)
            ThrowIncomplete(i);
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
    StartRecord();
    if (RowCount() == 1) {
        try {
            Loader->Begin();
            Streaming = true;
        } catch (const Exception&) {
            Streaming = false;   // the batch is sent again, and reported, when it ends
        }
    }
    if (Streaming && Rows.size() - SentBytes >= kSendBytes)
        SendPending();
    if (static_cast<int>(RowCount()) >= kBatchRows || Rows.size() >= kBatchBytes)
        Flush();
}

void TCopyExecutor::Finish()
{
    if (RowCount() > 0)
        Flush();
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
    Loader->Begin();
    try {
        Loader->AddRows(RowsText(first, last));
    } catch (...) {
        Loader->Abort("the rows could not be sent");
        throw;
    }
    Loader->Finish();
}

void TCopyExecutor::Flush()
{
    ClearFailures();
    std::string messages;
    try {
        SendBatch(messages);
    } catch (...) {
        ClearBatch();
        throw;
    }
    ClearBatch();
    if (!messages.empty())
        throw Exception(messages);
}

void TCopyExecutor::SendBatch(std::string& messages)
{
    if (IsStopRequested()) {
        // Nothing more is sent; the server discards the rows streamed so far.
        Loader->Abort("the run was stopped");
        KeepRows(0, RowCount(), Exception(StoppedText(RowCount())), messages);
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
    } catch (const Exception& e) {
        // Before the end of the COPY was sent the server cannot have kept a row.
        if (ending ? LostWhileSending(static_cast<int>(RowCount())) : !Conn().IsOpen())
            KeepRows(0, RowCount(), e, messages);
        else
            Isolate(0, RowCount(), messages);
    }
}

void TCopyExecutor::Isolate(std::size_t first, std::size_t last, std::string& messages)
{
    if (!Conn().IsOpen()) {
        // Lost while an earlier part was sent: nothing more can be.
        KeepRows(first, last, Exception("no connection to the server"), messages);
        return;
    }
    if (IsStopRequested()) {
        // A stop cancelled the batch, or came before it was sent.
        KeepRows(first, last, Exception(StoppedText(last - first)), messages);
        return;
    }
    if (last - first == 1) {
        try {
            SendRows(first, last);
        } catch (const Exception& e) {
            LostWhileSending(1);
            KeepRows(first, last, e, messages);
        }
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    for (const auto& [from, to] : {std::pair(first, middle), std::pair(middle, last)}) {
        if (to - from == 1) {
            Isolate(from, to, messages);
            continue;
        }
        try {
            SendRows(from, to);
        } catch (const Exception& e) {
            if (LostWhileSending(static_cast<int>(to - from)))
                KeepRows(from, to, e, messages);
            else
                Isolate(from, to, messages);
        }
    }
}

void TCopyExecutor::KeepRows(std::size_t first, std::size_t last, const Exception& cause, std::string& messages)
{
    for (std::size_t row = first; row < last; ++row)
        KeepRow(row);
    messages += cause.message() + "\r\n";
}

void TCopyExecutor::KeepRow(std::size_t row)
{
    // As the multi-row method keeps a row: its SQL literals.
    const std::string_view text = RowsText(row, row + 1);
    const std::vector<std::optional<std::string>> values = SplitCopyRow(text.substr(0, text.size() - 1));
    ErrorData_ += "\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            ErrorData_ += ",";
        ErrorData_ += values[i] ? SqlCreator->StoredValueLiteral(static_cast<int>(i), *values[i]) : std::string("null");
    }
    ++FailedRows_;
}

void TCopyExecutor::ClearBatch()
{
    Rows.clear();
    RowEnds.clear();
    SentBytes = 0;
    Streaming = false;
}

} // namespace tarnwick
