#pragma once
// Multi-row INSERT ... VALUES statements of up to 100 rows, each row built from
// SQL literals. The rows of a group are kept as a list: a failed group is sent
// again row by row from that list, and only the rows that fail alone are
// reported, so one bad row costs neither its neighbours nor the statement text.
#include "dbwrite/DBWriteExecutor.h"

namespace tarnwick {

class TValuesArrayExecutor : public TLiteralExecutor {
public:
    static constexpr int kGroupSize = 100;

    void Prepare() override;
    void Finish() override;
    void Write(int recordIndex) override;

    std::size_t PendingRows() const { return Pending.size(); }

protected:
    const char* Name() const override { return "TValuesArrayExecutor"; }

private:
    void Flush();
    void RetryRows();
    // Keeps the rows from `first` on as failed and raises `message`: the
    // connection is gone, so none of them can be sent any more.
    [[noreturn]] void FailRows(std::size_t first, const std::string& message);
    void KeepFailedRow(const std::string& row);

    std::string Head;
    TSqlTemplate RowTemplate;
    std::vector<std::string> Pending;
};

} // namespace tarnwick
