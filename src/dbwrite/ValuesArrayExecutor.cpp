#include "dbwrite/ValuesArrayExecutor.h"

#include "connection/Connection.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

namespace tarnwick {

void TValuesArrayExecutor::Prepare()
{
    BatchSize_ = kGroupSize;
    SqlCreator->GetWriteSql();   // prepares the creator; only Append and Replace come here
    Head = SqlCreator->GetInsertHead();
    // Dates go as the program read them, as COPY sends them: the server then
    // converts no text per row, which is most of its work on such a statement.
    RowTemplate = SqlCreator->MakeTemplate(SqlCreator->GetClientDateInsertRow());
    Record.Reset(FieldCount());
    Pending.clear();
    Pending.reserve(kGroupSize);
}

void TValuesArrayExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    Pending.push_back(RowTemplate.Fill(Record.Values()));
    Record.StartRecord();
    // By the rows held, not by the record index: a failed group does not
    // advance the index, and the next group must still hold 100 rows.
    if (static_cast<int>(Pending.size()) >= BatchSize_)
        Flush();
}

void TValuesArrayExecutor::Finish()
{
    if (!Pending.empty())
        Flush();
}

void TValuesArrayExecutor::Flush()
{
    ClearFailures();
    try {
        if (IsStopRequested())
            FailRows(0, StoppedText(Pending.size()));
        std::string statement = Head;
        for (std::size_t i = 0; i < Pending.size(); ++i) {
            statement += i == 0 ? "\r\n" : ",\r\n";
            statement += Pending[i];
        }
        try {
            Conn().Execute(statement);
        } catch (const Exception& e) {
            // On a lost connection each row alone would fail just the same.
            if (LostWhileSending(static_cast<int>(Pending.size())))
                FailRows(0, e.message());
            if (IsStopRequested())
                FailRows(0, StoppedText(Pending.size()));
            RetryRows();
        }
    } catch (...) {
        Pending.clear();
        throw;
    }
    Pending.clear();
}

void TValuesArrayExecutor::RetryRows()
{
    std::string messages;
    for (std::size_t i = 0; i < Pending.size(); ++i) {
        try {
            Conn().Execute(Head + "\r\n" + Pending[i]);
        } catch (const Exception& e) {
            if (LostWhileSending(1))
                FailRows(i, messages + e.message());
            if (IsStopRequested())
                FailRows(i, messages + StoppedText(Pending.size() - i));
            KeepFailedRow(Pending[i]);
            messages += e.message() + "\r\n";
        }
    }
    if (!messages.empty())
        throw Exception(messages);
}

void TValuesArrayExecutor::FailRows(std::size_t first, const std::string& message)
{
    for (std::size_t i = first; i < Pending.size(); ++i)
        KeepFailedRow(Pending[i]);
    throw Exception(message);
}

void TValuesArrayExecutor::KeepFailedRow(const std::string& row)
{
    // The row is " (" + value list + ") ": keep the value list.
    const std::string trimmed = TrimText(row);
    ErrorData_ += "\r\n" + trimmed.substr(1, trimmed.size() - 2);
    ++FailedRows_;
}

} // namespace tarnwick
