#pragma once
// A statement with named parameters (":name" in the text), bound as libpq
// parameters, never pasted into the text. Values travel as text and the server
// converts them to the column's type. A parameter that was never given a value
// is an error rather than a silent NULL.
#include "connection/Connection.h"
#include "connection/SqlLexer.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class TQuery {
public:
    explicit TQuery(TConnection& connection, std::string sql = {});
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;
    ~TQuery();

    // New text: parameters are parsed again and all values are cleared.
    void SetSQL(std::string sql);
    const std::string& SQL() const { return sql_; }
    // Parameter names in order of first appearance, as written.
    const std::vector<std::string>& ParamNames() const { return parsed_.names; }

    // Names are compared without regard to case; an unknown name fails with
    // "Parameter '<name>' not found".
    void SetParam(std::string_view name, std::string value);
    void SetParamNull(std::string_view name);
    void SetParam(std::size_t index, std::string value);
    void SetParamNull(std::size_t index);
    // Forgets every value (for the next record).
    void ClearParams();

    // Parses the statement on the server once, for repeated execution.
    void Prepare();
    void Unprepare();
    bool IsPrepared() const { return preparedOn_ != nullptr; }

    TResult Execute();
    // Runs a statement that returns no rows; the number of rows affected.
    long long ExecSQL() { return Execute().RowsAffected(); }

private:
    struct Value {
        std::string text;
        bool set = false;
        bool null = false;
    };
    std::size_t IndexOf(std::string_view name) const;

    TConnection& connection_;
    std::string sql_;
    TParsedSql parsed_;
    std::vector<Value> values_;
    std::string statementName_;
    pg_conn* preparedOn_ = nullptr;
};

} // namespace tarnwick
