#pragma once
// An update of the record's row by the update key, followed by an insert when
// the update touched no row. Both statements are filled with SQL literals.
#include "dbwrite/DBWriteExecutor.h"
#include "dbwrite/SqlTemplate.h"

namespace tarnwick {

class TSimpleUpsertExecutor : public TDBWriteExecutor {
public:
    void Prepare() override;
    void Finish() override {}
    void StartRecord() override { Record.StartRecord(); }
    void SetValue(int recordIndex, int fieldIndex, const std::string& value) override;
    void Write(int recordIndex) override;

private:
    TSqlTemplate UpdateTemplate;
    TSqlTemplate InsertTemplate;
    TRecordValues Record;
};

} // namespace tarnwick
