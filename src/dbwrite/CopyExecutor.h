#pragma once
// Append and Replace through COPY ... FROM STDIN. Rows stream to the server as
// they come, so the server stores one batch while the next is being read; a
// batch ends by its row count or its size. The rows of a batch are kept: when
// the server refuses it, halves are sent again until each refused row stands
// alone, so good rows reach the table and each bad row is reported with the
// server's own message, as the multi-row method does for its groups.
//
// The refused rows of a group of 100 count at the group's last row, as the
// multi-row method counts them, and the converter's own record errors are
// held with the batch: both are reported together in the order the records
// came, so that the error limit stops the run at the same record whatever the
// batch size. The rows after that record are not sent: a batch (or a piece of
// a refused one) is cut there before it is sent.
#include "dbwrite/DBWriteExecutor.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class TCopyLoader;

class TCopyExecutor : public TDBWriteExecutor {
public:
    // Measured on the load benchmark: each batch ends with a wait for the
    // server, and 50000 rows (4 MiB of its records) wait a fifth as often as
    // 10000 (1M records: 1.45 s -> 1.37 s); larger batches gain nothing more
    // and cost more to search when one row fails.
    static constexpr int kBatchRows = 50000;
    static constexpr std::size_t kBatchBytes = 4 * 1024 * 1024;
    // The multi-row method's group: failures are reported per group of this many rows.
    static constexpr long long kGroupRows = 100;

    TCopyExecutor();
    ~TCopyExecutor() override;

    void Prepare() override;
    void Finish() override;
    void StartRecord() override;
    void SetValue(int recordIndex, int fieldIndex, const std::string& value) override;
    void SetValues(int recordIndex, const TDataReader::TValueRef* values, int count, int& field) override;
    void Write(int recordIndex) override;
    bool HoldsRecordErrors() const override { return true; }
    void HoldRecordError() override;
    void SetErrorAllowance(int errors) override;
    std::vector<TSettledError> TakeSettled() override;
    void Settle() override;
    long long WrittenRowCount() const override { return RunRows; }
    long long GroupRowCount() const override { return GroupRows; }
    long long FirstOpenRow() const override;

protected:
    // A strategy that copies into a table of its own and merges from there
    // overrides these: the loader of the COPY target, work before each COPY
    // starts, after each COPY ended (a failure there fails the rows copied),
    // and after any failed send (it may not raise). AfterCopy is told how many
    // rows the COPY held.
    virtual std::unique_ptr<TCopyLoader> MakeLoader();
    virtual void BeforeCopy() {}
    virtual void AfterCopy(std::size_t rows) { (void)rows; }
    virtual void AfterFailure() {}
    // The strategy's name in a refused value's message.
    virtual const char* Name() const { return "TCopyExecutor"; }
    // Each row starts with its position in the batch, in a column of its own.
    bool NumberRows = false;
    // The rows of a group whose failures are reported together: the
    // multi-row method's group, or 1 where records were written one by one.
    long long GroupRows = kGroupRows;

private:
    // Streamed in pieces of this size, so that the server works while rows are read.
    static constexpr std::size_t kSendBytes = 64 * 1024;

    struct Failure {
        long long Row;          // of the run
        std::string Data;       // "\r\n" and the row's value list
        std::string Message;    // empty where an earlier row gave the same cause
    };

    std::size_t RowCount() const { return RowEnds.size(); }
    std::string_view RowsText(std::size_t first, std::size_t last) const;
    void SendPending();
    void SendRows(std::size_t first, std::size_t last);
    void Flush();
    // Sends the batch up to the cut, or keeps its rows as failed.
    void SendBatch();
    // Sends rows [first, last), or finds the ones that fail alone.
    void SendPiece(std::size_t first, std::size_t last);
    // Rows [first, last) failed together: finds the ones that fail alone.
    void Isolate(std::size_t first, std::size_t last);
    // The batch's rows from `row` on that are sent: up to the cut.
    std::size_t Clip(std::size_t row) const;
    // The last row of the group that holds `row`.
    long long GroupEnd(long long row) const { return (row / GroupRows + 1) * GroupRows - 1; }
    // The run's row from which nothing is loaded, as far as the held errors
    // and the refused rows found so far tell; the end of the run while they
    // stay within the allowance.
    long long LimitCut() const;
    void UpdateCut();
    // Hands the held errors and the refused rows whose groups ended over to
    // TakeSettled, in the order of their records. A run that cannot go on
    // has every refused row reported at once, or kept for Finish (`keepRest`).
    void SettleKnown(bool keepRest);
    // Failures [first, last) as one report.
    TSettledError Gather(std::size_t first, std::size_t last) const;
    // Keeps rows [first, last) as failed for one cause: a row the server
    // refused alone, or rows that a lost connection leaves unsendable.
    void KeepRows(std::size_t first, std::size_t last, const Exception& cause);
    std::string RowData(std::size_t row) const;
    void ClearBatch();
    void SafeAfterFailure();
    // Raises with every refused row not yet reported.
    void ReportRest();

    std::unique_ptr<TCopyLoader> Loader;
    // The record being built. Its fields, as they come in order, go straight
    // onto its row at the end of Rows (the open row, not yet in RowEnds). A
    // field out of order, a refused one, and whatever may send the batch
    // first move the open row's fields into the slots, one per field, reused
    // from record to record; the record is then built there.
    std::size_t OpenRowStart() const { return RowEnds.empty() ? 0 : RowEnds.back(); }
    // SetValue's work, for one value or a record's; AppendInOrder for the
    // field that follows the open row's fields.
    void AppendValue(int fieldIndex, const std::string& value);
    void AppendInOrder(int fieldIndex, const std::string& value);
    void AppendRowNumber();
    void MoveToSlots();
    std::size_t OpenFields = 0;   // on the open row
    bool InSlots = false;
    // Each slot holds its field as the COPY row has it (escaped, or \N).
    std::vector<std::string> Slots;
    std::vector<char> SlotState;   // 0 unset, 1 set
    // The batch in COPY text form, as it goes to the server, and where each row ends.
    std::string Rows;
    std::vector<std::size_t> RowEnds;
    std::size_t SentBytes = 0;   // of Rows, streamed into the open COPY
    bool Streaming = false;      // a COPY is open and has every row streamed so far
    long long RunRows = 0;       // rows written in this run
    long long BatchStart = 0;    // the run's row number of the batch's first row
    std::vector<Failure> Failures;   // known, not yet reported, by row
    int HeldInDoubt = 0;
    // The run's rows written before each held record error of the converter.
    std::vector<long long> Marks;
    bool Limited = false;
    long long Allowance = 0;   // errors that may still be reported before the run stops
    long long Cut = kNoCut;    // rows from here on are not loaded
    bool LimitPassed = false;  // the run stops: later records are dropped
    std::vector<TSettledError> Settled;
    static constexpr long long kNoCut = 1LL << 62;
};

} // namespace tarnwick
