#pragma once
// Append and Replace through COPY ... FROM STDIN. Rows stream to the server as
// they come, so the server stores one batch while the next is being read; a
// batch ends by its row count or its size. The rows of a batch are kept: when
// the server refuses it, halves are sent again until each refused row stands
// alone, so good rows reach the table and each bad row is reported with the
// server's own message, as the multi-row method does for its groups.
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

    TCopyExecutor();
    ~TCopyExecutor() override;

    void Prepare() override;
    void Finish() override;
    void StartRecord() override;
    void SetValue(int recordIndex, int fieldIndex, const std::string& value) override;
    void Write(int recordIndex) override;

private:
    // Streamed in pieces of this size, so that the server works while rows are read.
    static constexpr std::size_t kSendBytes = 64 * 1024;

    std::size_t RowCount() const { return RowEnds.size(); }
    std::string_view RowsText(std::size_t first, std::size_t last) const;
    void SendPending();
    void SendRows(std::size_t first, std::size_t last);
    void Flush();
    // Sends the batch, or keeps its rows as failed; `messages` gets the causes.
    void SendBatch(std::string& messages);
    // Rows [first, last) failed together: finds the ones that fail alone.
    void Isolate(std::size_t first, std::size_t last, std::string& messages);
    // Keeps rows [first, last) as failed for one cause: a row the server
    // refused alone, or rows that a lost connection leaves unsendable.
    void KeepRows(std::size_t first, std::size_t last, const Exception& cause, std::string& messages);
    void KeepRow(std::size_t row);
    void ClearBatch();

    std::unique_ptr<TCopyLoader> Loader;
    // The record being built: one slot per field, reused from record to record.
    std::vector<std::string> Slots;
    std::vector<char> SlotState;   // 0 unset, 1 NULL, 2 text
    // The batch in COPY text form, as it goes to the server, and where each row ends.
    std::string Rows;
    std::vector<std::size_t> RowEnds;
    std::size_t SentBytes = 0;   // of Rows, streamed into the open COPY
    bool Streaming = false;      // a COPY is open and has every row streamed so far
};

} // namespace tarnwick
