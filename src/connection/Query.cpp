/*
 * Binds values to a statement's named parameters and runs it through the TConnection's libpq
 * handle. SetSQL parses the text and keeps one value slot per distinct name; Execute hands the
 * slots to libpq as text, through the prepared statement when Prepare ran on the current handle
 * and otherwise as a one-off parameterised query. Preparation is tied to the handle pointer, so
 * after a reconnect the query runs unprepared until Prepare is called again.
 */
#include "connection/Query.h"

#include "platform/Exception.h"

#include <libpq-fe.h>
#include <strings.h>

#include <atomic>

namespace tarnwick {
namespace {

std::string NextStatementName()
{
    // Shared by all queries, so each prepared statement in the process gets its own name:
    // tarnwick_stmt_1, tarnwick_stmt_2 and so on.
    static std::atomic<unsigned long> counter{0};
    return "tarnwick_stmt_" + std::to_string(++counter);
}

} // namespace

TQuery::TQuery(TConnection& connection, std::string sql) : connection_(connection) { SetSQL(std::move(sql)); }

TQuery::~TQuery()
{
    try {
        Unprepare();
    } catch (...) {
        // The server forgets the statement with the session anyway.
    }
}

void TQuery::SetSQL(std::string sql)
{
    // The server's statement holds the old text, so it is dropped before the text changes.
    Unprepare();
    sql_ = std::move(sql);
    parsed_ = ParseNamedParams(sql_);
    values_.assign(parsed_.names.size(), Value{});
}

std::size_t TQuery::IndexOf(std::string_view name) const
{
    const std::string wanted(name);
    // Linear search; the first name matching without regard to case wins.
    for (std::size_t i = 0; i < parsed_.names.size(); ++i) {
        if (strcasecmp(parsed_.names[i].c_str(), wanted.c_str()) == 0)
            return i;
    }
    throw Exception("Parameter '" + wanted + "' not found");
}

void TQuery::SetParam(std::string_view name, std::string value) { SetParam(IndexOf(name), std::move(value)); }

void TQuery::SetParamNull(std::string_view name) { SetParamNull(IndexOf(name)); }

void TQuery::SetParam(std::size_t index, std::string value)
{
    // libpq reads text parameters up to their first NUL; refuse rather than cut.
    if (value.find('\0') != std::string::npos)
        throw Exception("Parameter '" + parsed_.names.at(index) + "' holds a NUL character");
    Value& target = values_.at(index);
    target.text = std::move(value);
    target.set = true;
    target.null = false;
}

void TQuery::SetParamNull(std::size_t index)
{
    Value& target = values_.at(index);
    target.text.clear();
    target.set = true;
    target.null = true;
}

void TQuery::ClearParams()
{
    for (Value& value : values_) {
        value.set = false;
        value.null = false;
        value.text.clear();
    }
}

void TQuery::Prepare()
{
    pg_conn* conn = connection_.Handle();
    // Already prepared on this very session; a new handle gets a new statement name.
    if (preparedOn_ == conn)
        return;
    statementName_ = NextStatementName();
    // No parameter types are given, so the server infers each from its use in the statement.
    connection_.CheckResult(connection_.Await(PQsendPrepare(conn, statementName_.c_str(), parsed_.text.c_str(),
                                                           static_cast<int>(parsed_.names.size()), nullptr)),
                            sql_);
    preparedOn_ = conn;
}

void TQuery::Unprepare()
{
    pg_conn* preparedOn = preparedOn_;
    // Cleared before DEALLOCATE runs, so even when that fails the query no longer counts as
    // prepared.
    preparedOn_ = nullptr;
    // Only on the session it was prepared in; a reconnect has dropped it already.
    if (preparedOn && connection_.IsOpen() && connection_.Handle() == preparedOn)
        connection_.Execute("DEALLOCATE " + statementName_);
}

TResult TQuery::Execute()
{
    pg_conn* conn = connection_.Handle();
    std::vector<const char*> pointers(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!values_[i].set)
            throw Exception("Parameter '" + parsed_.names[i] + "' has no value\r\n" + sql_);
        // A null pointer is how libpq receives SQL NULL.
        pointers[i] = values_[i].null ? nullptr : values_[i].text.c_str();
    }
    const int count = static_cast<int>(pointers.size());
    // Lengths are not needed: SetParam keeps NULs out of the values.
    const int sent =
        preparedOn_ == conn
            ? PQsendQueryPrepared(conn, statementName_.c_str(), count, pointers.data(), nullptr, nullptr, 0)
            : PQsendQueryParams(conn, parsed_.text.c_str(), count, nullptr, pointers.data(), nullptr, nullptr, 0);
    return connection_.CheckResult(connection_.Await(sent), sql_);
}

} // namespace tarnwick
