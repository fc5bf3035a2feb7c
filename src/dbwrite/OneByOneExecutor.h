#pragma once
// One parameterised statement per record (insert, update or upsert by load
// type). Every value is a bound parameter; the statement is parsed on the server
// once per run unless the table has a large-object field.
#include "dbwrite/DBWriteExecutor.h"

#include <memory>

namespace tarnwick {

class TDBHelper;
class TQuery;

class TOneByOneExecutor : public TDBWriteExecutor {
public:
    TOneByOneExecutor();
    ~TOneByOneExecutor() override;

    void SetDataSet(TConnection* connection) override;
    void Prepare() override;
    void Finish() override;
    void StartRecord() override;
    void SetValue(int recordIndex, int fieldIndex, const std::string& value) override;
    void Write(int recordIndex) override;

    const std::string& Provider() const { return Provider_; }

private:
    std::unique_ptr<TDBHelper> Helper;
    std::unique_ptr<TQuery> Query;
    std::string Provider_;
    int LastIndex = 0;
    std::string DateLog;
    // The query's parameter index of each field.
    std::vector<std::size_t> Params;
};

} // namespace tarnwick
