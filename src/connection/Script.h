#pragma once
// Runs a text of statements one after another, split the way psql splits
// (see SplitSqlScript). The first failing statement stops the run and its
// DatabaseException reaches the caller; statements before it stay done unless
// the caller wrapped the run in a transaction.
#include "connection/Connection.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class TScript {
public:
    explicit TScript(TConnection& connection) : connection_(connection) {}

    std::string SQL;
    // Called after each statement with its result (rows, or the rows-affected count).
    std::function<void(const std::string& statement, const TResult& result)> AfterStatement;

    void Execute();

    // Of the last Execute: the statements run, and the rows each affected.
    const std::vector<std::string>& Statements() const { return statements_; }
    const std::vector<long long>& RowsAffected() const { return rowsAffected_; }
    // The result of the last statement run (rows of a final select).
    const TResult& LastResult() const { return last_; }

private:
    TConnection& connection_;
    std::vector<std::string> statements_;
    std::vector<long long> rowsAffected_;
    TResult last_;
};

} // namespace tarnwick
