#pragma once
// Multi-row INSERT ... VALUES statements of up to 100 rows, each row built from
// SQL literals. The rows of a group are kept as a list: a failed group is sent
// again row by row from that list, and only the rows that fail alone are
// reported, so one bad row costs neither its neighbours nor the statement text.
//
// A full group is sent without waiting: the next group is built while the
// server runs it, and its result is taken before the next group is sent, so
// the statements still run one after another in record order. The refused
// rows of a group are therefore known late: the converter's own record
// errors are held (see TDataWriter::HoldsRecordErrors), and a held error first
// takes the result of the group in flight, so both are reported in record order.
#include "dbwrite/DBWriteExecutor.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class TValuesArrayExecutor : public TLiteralExecutor {
public:
    static constexpr int kGroupSize = 100;

    void Prepare() override;
    void Finish() override;
    void Write(int recordIndex) override;
    bool HoldsRecordErrors() const override { return true; }
    void HoldRecordError() override;
    void SetErrorAllowance(int errors) override;
    std::vector<TSettledError> TakeSettled() override;
    void Settle() override;
    long long WrittenRowCount() const override { return RunRows; }
    long long GroupRowCount() const override { return kGroupSize; }
    long long FirstOpenRow() const override;

    std::size_t PendingRows() const { return Pending.size(); }

protected:
    const char* Name() const override { return "TValuesArrayExecutor"; }

private:
    // The rows of a group the server refused alone.
    struct Refusal {
        std::string Data;
        std::string Message;
        int Rows = 0;
    };

    // Sends the pending group and leaves it in flight.
    void Send();
    // Takes the result of the group in flight; a refused group is sent again
    // row by row. A lost connection or a stop raises, with the pending rows
    // kept as failed as well: they cannot be sent any more.
    Refusal Collect();
    // Collect, and the refused rows settled at their group's last row.
    void SettleInFlight();
    void Count(long long errors);
    void RetryRows(const std::vector<std::string>& rows, Refusal& refusal);
    // Keeps rows[first..] and the pending rows as failed and raises `message`.
    [[noreturn]] void FailRows(const std::vector<std::string>& rows, std::size_t first, const std::string& message);
    std::string Statement(const std::vector<std::string>& rows) const;
    static std::string RowData(const std::string& row);

    std::string Head;
    TSqlTemplate RowTemplate;
    std::vector<std::string> Pending;
    std::vector<std::string> InFlight;
    std::string InFlightSql;
    long long InFlightStart = 0;   // the run's row of its first row
    long long RunRows = 0;
    std::vector<TSettledError> Settled;
    bool Limited = false;
    long long Allowance = 0;
    bool LimitPassed = false;   // the run stops: later records are dropped
    // Raised by Settle, reported by Finish; ErrorData and the counts keep its rows.
    std::optional<std::string> FinishFailure;
};

} // namespace tarnwick
