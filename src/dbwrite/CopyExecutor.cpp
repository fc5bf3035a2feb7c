#include "dbwrite/CopyExecutor.h"

#include "connection/CopyLoader.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"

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
    Bytes.reserve(kBatchBytes + 64 * 1024);
    Values.reserve(static_cast<std::size_t>(kBatchRows) * Slots.size());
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
        Value value;
        value.Null = SlotState[i] == 1;
        if (!value.Null) {
            value.Offset = Bytes.size();
            value.Size = Slots[i].size();
            Bytes += Slots[i];
        }
        Values.push_back(value);
    }
    StartRecord();
    const std::size_t rows = Values.size() / Slots.size();
    if (rows == 1) {
        try {
            Loader->Begin();
            Streaming = true;
        } catch (const Exception&) {
            Streaming = false;   // the batch is sent again, and reported, when it ends
        }
    }
    if (Streaming) {
        try {
            SendRow(rows - 1);
        } catch (const Exception&) {
            Loader->Abort("the row could not be sent");
            Streaming = false;
        }
    }
    if (static_cast<int>(rows) >= kBatchRows || Bytes.size() >= kBatchBytes)
        Flush();
}

void TCopyExecutor::Finish()
{
    if (!Values.empty())
        Flush();
}

void TCopyExecutor::SendRow(std::size_t row)
{
    const std::size_t count = Slots.size();
    for (std::size_t i = row * count; i < (row + 1) * count; ++i) {
        if (Values[i].Null)
            Loader->AddNull();
        else
            Loader->AddValue(Text(Values[i]));
    }
    Loader->EndRow();
}

void TCopyExecutor::SendRows(std::size_t first, std::size_t last)
{
    Loader->Begin();
    try {
        for (std::size_t row = first; row < last; ++row)
            SendRow(row);
    } catch (...) {
        Loader->Abort("the rows could not be sent");
        throw;
    }
    Loader->Finish();
}

void TCopyExecutor::Flush()
{
    ErrorData_.clear();
    FailedRows_ = 0;
    const std::size_t rows = Values.size() / Slots.size();
    std::string messages;
    try {
        if (!Streaming)
            throw Exception("the batch was not sent whole");
        Streaming = false;
        Loader->Finish();
    } catch (const Exception&) {
        try {
            Isolate(0, rows, messages);
        } catch (...) {
            ClearBatch();
            throw;
        }
    }
    ClearBatch();
    if (!messages.empty())
        throw Exception(messages);
}

void TCopyExecutor::Isolate(std::size_t first, std::size_t last, std::string& messages)
{
    if (last - first == 1) {
        try {
            SendRows(first, last);
        } catch (const Exception& e) {
            ReportRow(first, e, messages);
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
        } catch (const Exception&) {
            Isolate(from, to, messages);
        }
    }
}

void TCopyExecutor::ReportRow(std::size_t row, const Exception& cause, std::string& messages)
{
    // As the multi-row method reports a row: its SQL literals.
    ErrorData_ += "\r\n";
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        const Value& value = Values[row * Slots.size() + i];
        if (i > 0)
            ErrorData_ += ",";
        ErrorData_ += value.Null ? std::string("null")
                                 : SqlCreator->StoredValueLiteral(static_cast<int>(i), std::string(Text(value)));
    }
    ++FailedRows_;
    messages += cause.message() + "\r\n";
}

void TCopyExecutor::ClearBatch()
{
    Bytes.clear();
    Values.clear();
    Streaming = false;
}

} // namespace tarnwick
