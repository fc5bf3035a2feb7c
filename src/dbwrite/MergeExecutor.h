#pragma once
// Update and Upsert by sets: rows travel by COPY into a temporary table of the
// destination's column types, and each batch is merged from there by one
// statement (two for an Upsert whose update key has no unique index), in a
// transaction of its own. Within a batch a later record of the same key wins,
// as it would one record after the other; records with a NULL key are each
// their own (an Update reaches no row with them, an Upsert inserts each).
// A batch the server refuses is halved, as COPY does for Append, and each
// refused record is reported as of its own record, so the error limit stops
// the run where one statement per record would.
#include "dbwrite/CopyExecutor.h"

#include <string>

namespace tarnwick {

class TMergeExecutor : public TCopyExecutor {
public:
    TMergeExecutor();
    ~TMergeExecutor() override;

    void Prepare() override;
    void Finish() override;

protected:
    std::unique_ptr<TCopyLoader> MakeLoader() override;
    void BeforeCopy() override;
    void AfterCopy() override;
    void AfterFailure() override;
    const char* Name() const override { return "TMergeExecutor"; }

private:
    // Whether the key column has a unique index an INSERT ... ON CONFLICT can name.
    bool KeyIsUnique() const;
    void BuildStatements();
    void DropStage();

    std::string OrderColumn;   // the row position's column in the temporary table
    std::string Stage;         // the temporary table, qualified and quoted
    std::vector<std::string> Statements;   // the merge of one batch
};

} // namespace tarnwick
