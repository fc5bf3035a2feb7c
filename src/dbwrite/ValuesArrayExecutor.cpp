#include "dbwrite/ValuesArrayExecutor.h"

#include "connection/Connection.h"
#include "connection/TextUtil.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"

namespace tarnwick {

void TValuesArrayExecutor::Prepare()
{
    BatchSize_ = kGroupSize;
    SqlCreator->GetWriteSql();   // prepares the creator; only Append and Replace come here
    Head = SqlCreator->GetInsertHead();
    RowTemplate = SqlCreator->MakeTemplate(SqlCreator->GetInsertRow());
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
    std::string statement = Head;
    for (std::size_t i = 0; i < Pending.size(); ++i) {
        statement += i == 0 ? "\r\n" : ",\r\n";
        statement += Pending[i];
    }
    ErrorData_.clear();
    FailedRows_ = 0;
    try {
        Conn().Execute(statement);
    } catch (const Exception&) {
        try {
            RetryRows();
        } catch (...) {
            Pending.clear();
            throw;
        }
    }
    Pending.clear();
}

void TValuesArrayExecutor::RetryRows()
{
    std::string messages;
    for (const std::string& row : Pending) {
        try {
            Conn().Execute(Head + "\r\n" + row);
        } catch (const Exception& e) {
            // The row is " (" + value list + ") ": report the value list.
            const std::string trimmed = TrimText(row);
            ErrorData_ += "\r\n" + trimmed.substr(1, trimmed.size() - 2);
            ++FailedRows_;
            messages += e.message() + "\r\n";
        }
    }
    if (!messages.empty())
        throw Exception(messages);
}

} // namespace tarnwick
