#pragma once
// Runs a SQL script text (one or more statements) against a connection: for
// the command-line "sql" run, table creation and the database object view.
#include <string>

namespace tarnwick {

class TConnection;

class TSqlExecutor {
public:
    virtual ~TSqlExecutor() = default;
    // Runs every statement in order; the first failing one raises the database's
    // error and the statements before it stay executed. True on success.
    virtual bool Execute(const std::string& script) = 0;
};

// The script runner of the access layer.
class TUniSqlExecutor : public TSqlExecutor {
public:
    TUniSqlExecutor() = default;
    explicit TUniSqlExecutor(TConnection* connection) : Connection_(connection) {}

    // Not owned.
    void SetConnection(TConnection* connection) { Connection_ = connection; }
    bool Execute(const std::string& script) override;

private:
    TConnection* Connection_ = nullptr;
};

} // namespace tarnwick
