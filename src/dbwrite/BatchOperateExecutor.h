#pragma once
// Rows gathered in arrays of 1000 and sent through one prepared insert with
// plain parameters. The access layer has no array binding, so the rows of an
// array are executed one after another on the prepared statement; a row that
// fails is reported with its values and the others stay in the table.
#include "dbwrite/DBWriteExecutor.h"

#include <memory>
#include <optional>

namespace tarnwick {

class TQuery;

class TBatchOperateExecutor : public TPlainValueExecutor {
public:
    static constexpr int kArraySize = 1000;

    TBatchOperateExecutor();
    ~TBatchOperateExecutor() override;

    void Prepare() override;
    void Finish() override;
    void Write(int recordIndex) override;

protected:
    const char* Name() const override { return "TBatchOperateExecutor"; }

private:
    using Row = std::vector<std::optional<std::string>>;
    void Flush();

    std::unique_ptr<TQuery> Query;
    std::vector<Row> Rows;
};

} // namespace tarnwick
