#pragma once
// An update of the record's row by the update key, followed by an insert when
// the update touched no row. Both statements are filled with SQL literals.
#include "dbwrite/DBWriteExecutor.h"

namespace tarnwick {

class TSimpleUpsertExecutor : public TLiteralExecutor {
public:
    void Prepare() override;
    void Finish() override {}
    void Write(int recordIndex) override;

protected:
    const char* Name() const override { return "TSimpleUpsertExecutor"; }

private:
    TSqlTemplate UpdateTemplate;
    TSqlTemplate InsertTemplate;
};

} // namespace tarnwick
