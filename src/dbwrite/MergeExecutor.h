#pragma once
// Update and Upsert by sets: rows travel by COPY into a temporary table of the
// destination's column types, and each batch is merged from there by one
// statement (two for an Upsert whose update key has no unique index), in a
// transaction of its own. Within a batch a later record of the same key wins,
// as it would one record after the other: a key's records are merged in
// rounds, its first record in the first, its second in the second, so each
// is tried as it would be on its own. Records with a NULL key are each their
// own (an Update reaches no row with them, an Upsert inserts each).
// A batch the server refuses is halved, as COPY does for Append, and each
// refused record is reported as of its own record, so the error limit stops
// the run where one statement per record would.
//
// Where an index on the key reaches the destination's rows and the table is
// large beside a batch, the merges join through it: the planner's default, a
// hash of the whole table per batch, costs a scan of every row each time.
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
    void AfterCopy(std::size_t rows) override;
    void AfterFailure() override;
    const char* Name() const override { return "TMergeExecutor"; }

private:
    // Whether the key column has a unique index an INSERT ... ON CONFLICT can name.
    bool KeyIsUnique() const;
    // Whether the merge's join, with hash and merge joins off, reaches the
    // destination through an index alone (EXPLAIN of the first round's statement).
    bool KeyIndexReaches();
    void BuildStatementParts();
    // How many records the batch holds of its most repeated key.
    long long CountRounds();
    // The merge of the batch's records that are the round-th of their key.
    std::vector<std::string> RoundStatements(long long round, long long rounds) const;
    // name, or name with "_" added until no destination field is called so.
    std::string UnusedColumnName(std::string name) const;
    void DropStage();

    std::string OrderColumn;   // the row position's column in the temporary table
    std::string RoundColumn;   // a record's rank among the batch's records of its key
    std::string Stage;         // the temporary table, qualified and quoted
    // Parts of the merge statements, quoted.
    std::string Table;
    std::string Key;
    std::string KeyGroup;        // NULL keys apart: each such record is a key of its own
    std::string Columns;         // the destination fields
    std::string SourceColumns;   // the same of the merged records
    std::string FromSource;      // the assignments of an UPDATE ... FROM
    std::string FromExcluded;    // the assignments of an ON CONFLICT DO UPDATE
    bool UpdateOnly = false;
    bool UniqueKey = false;
    bool JoinByIndex = false;   // large tables are merged with hash and merge joins off
};

} // namespace tarnwick
