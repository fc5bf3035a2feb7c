#include "dbwrite/ValuesArrayExecutor.h"

#include "connection/Connection.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

#include <utility>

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
    InFlight.clear();
    InFlightSql.clear();
    InFlightStart = 0;
    RunRows = 0;
    Settled.clear();
    FinishFailure.reset();
    SetErrorAllowance(-1);
}

void TValuesArrayExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    if (LimitPassed) {   // read after the record that stopped the run
        Record.StartRecord();
        return;
    }
    Pending.push_back(RowTemplate.Fill(Record.Values()));
    Record.StartRecord();
    ++RunRows;
    // By the rows held, not by the record index: a failed group does not
    // advance the index, and the next group must still hold 100 rows.
    if (static_cast<int>(Pending.size()) < BatchSize_)
        return;
    ClearFailures();
    SettleInFlight();
    // After a stop the refused rows just settled are reported first; Finish
    // then fails this group.
    if (LimitPassed || (IsStopRequested() && !Settled.empty()))
        return;
    Send();
}

void TValuesArrayExecutor::HoldRecordError()
{
    if (LimitPassed)
        return;
    // The group in flight came before this record: its refused rows are reported first.
    ClearFailures();
    TSettledError held;
    held.Held = true;
    try {
        SettleInFlight();
    } catch (const Exception& e) {
        // The run cannot go on: its failure, then this record's error, both settled.
        TSettledError failure;
        failure.GroupEnd = RunRows - 1;
        failure.Data = std::exchange(ErrorData_, {});
        failure.Rows = std::exchange(FailedRows_, 0);
        failure.Message = e.message() + "\r\n";
        failure.InDoubt = std::exchange(InDoubtRows_, 0);
        Settled.push_back(std::move(failure));
        Settled.push_back(std::move(held));
        return;
    }
    if (LimitPassed)
        return;
    Settled.push_back(std::move(held));
    Count(1);
}

void TValuesArrayExecutor::SetErrorAllowance(int errors)
{
    Limited = errors >= 0;
    Allowance = errors;
    LimitPassed = false;
}

std::vector<TSettledError> TValuesArrayExecutor::TakeSettled() { return std::exchange(Settled, {}); }

void TValuesArrayExecutor::Settle()
{
    // The rows of the open group wait for Finish, as its refused rows would;
    // so does a failure that ends the run, as the last group's would.
    ClearFailures();
    try {
        SettleInFlight();
    } catch (const Exception& e) {
        FinishFailure = e.message();
    }
}

long long TValuesArrayExecutor::FirstOpenRow() const
{
    return InFlight.empty() ? RunRows - static_cast<long long>(Pending.size()) : InFlightStart;
}

void TValuesArrayExecutor::Finish()
{
    if (FinishFailure)
        throw Exception(*std::exchange(FinishFailure, std::nullopt));
    ClearFailures();
    // Only where the converter did not settle first: what the group in flight
    // refused goes with the last group's failure.
    Refusal refused = Collect();
    if (!Pending.empty()) {
        Send();
        const Refusal last = Collect();
        refused.Data += last.Data;
        refused.Message += last.Message;
        refused.Rows += last.Rows;
    }
    if (refused.Rows == 0)
        return;
    ErrorData_ = std::move(refused.Data);
    FailedRows_ = refused.Rows;
    throw Exception(refused.Message);
}

void TValuesArrayExecutor::Send()
{
    if (IsStopRequested())
        FailRows({}, 0, StoppedText(Pending.size()));
    InFlight = std::move(Pending);
    Pending.clear();
    Pending.reserve(kGroupSize);
    InFlightSql = Statement(InFlight);
    InFlightStart = RunRows - static_cast<long long>(InFlight.size());
    try {
        Conn().Send(InFlightSql);
    } catch (const Exception&) {   // Collect reports why it was not sent
    }
}

TValuesArrayExecutor::Refusal TValuesArrayExecutor::Collect()
{
    Refusal refused;
    if (InFlight.empty())
        return refused;
    const std::vector<std::string> rows = std::exchange(InFlight, {});
    const std::string sql = std::exchange(InFlightSql, {});
    try {
        Conn().Collect(sql);
    } catch (const Exception& e) {
        // On a lost connection each row alone would fail just the same.
        if (LostWhileSending(static_cast<int>(rows.size())))
            FailRows(rows, 0, e.message());
        if (IsStopRequested())
            FailRows(rows, 0, StoppedText(rows.size() + Pending.size()));
        RetryRows(rows, refused);
    }
    return refused;
}

void TValuesArrayExecutor::SettleInFlight()
{
    const long long groupEnd = InFlightStart + static_cast<long long>(InFlight.size()) - 1;
    Refusal refused = Collect();
    if (refused.Rows == 0)
        return;
    TSettledError group;
    group.GroupEnd = groupEnd;
    group.Data = std::move(refused.Data);
    group.Rows = refused.Rows;
    group.Message = std::move(refused.Message);
    Settled.push_back(std::move(group));
    Count(refused.Rows);
    // The run stops at that group's last record: the rows after it are not loaded.
    if (LimitPassed)
        Pending.clear();
}

void TValuesArrayExecutor::Count(long long errors)
{
    if (Limited && (Allowance -= errors) < 0) {
        LimitPassed = true;
        Settled.back().Stops = true;
    }
}

void TValuesArrayExecutor::RetryRows(const std::vector<std::string>& rows, Refusal& refused)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            Conn().Execute(Head + "\r\n" + rows[i]);
        } catch (const Exception& e) {
            const bool lost = LostWhileSending(1);
            if (lost || IsStopRequested()) {
                ErrorData_ = refused.Data;
                FailedRows_ = refused.Rows;
                FailRows(rows, i,
                         refused.Message + (lost ? e.message() : StoppedText(rows.size() - i + Pending.size())));
            }
            refused.Data += RowData(rows[i]);
            ++refused.Rows;
            refused.Message += e.message() + "\r\n";
        }
    }
}

void TValuesArrayExecutor::FailRows(const std::vector<std::string>& rows, std::size_t first, const std::string& message)
{
    for (std::size_t i = first; i < rows.size(); ++i)
        ErrorData_ += RowData(rows[i]);
    for (const std::string& row : Pending)
        ErrorData_ += RowData(row);
    FailedRows_ += static_cast<int>(rows.size() - first + Pending.size());
    Pending.clear();
    throw Exception(message);
}

std::string TValuesArrayExecutor::Statement(const std::vector<std::string>& rows) const
{
    std::string statement = Head;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        statement += i == 0 ? "\r\n" : ",\r\n";
        statement += rows[i];
    }
    return statement;
}

std::string TValuesArrayExecutor::RowData(const std::string& row)
{
    // The row is " (" + value list + ") ": keep the value list.
    const std::string trimmed = TrimText(row);
    return "\r\n" + trimmed.substr(1, trimmed.size() - 2);
}

} // namespace tarnwick
