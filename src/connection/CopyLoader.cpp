#include "connection/CopyLoader.h"

#include "connection/SqlLexer.h"
#include "log/Log.h"
#include "platform/Exception.h"

#include <libpq-fe.h>

namespace tarnwick {
namespace {

constexpr std::size_t kSendSize = 256 * 1024;

std::string BuildCopyStatement(const std::string& schema, const std::string& table,
                               const std::vector<std::string>& columns)
{
    std::string sql = "COPY ";
    if (!schema.empty())
        sql += QuoteIdentifier(schema) + ".";
    sql += QuoteIdentifier(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += ",";
        sql += QuoteIdentifier(columns[i]);
    }
    sql += ") FROM STDIN";
    return sql;
}

} // namespace

TCopyLoader::TCopyLoader(TConnection& connection, std::string schema, std::string table,
                         std::vector<std::string> columns)
    : connection_(connection), columnCount_(columns.size()),
      statement_(BuildCopyStatement(schema, table, columns))
{
    buffer_.reserve(kSendSize + 4096);
}

TCopyLoader::~TCopyLoader()
{
    if (!active_)
        return;
    try {
        Abort("loader closed before Finish");
    } catch (const Exception& e) {
        TLog::Global().Error("TCopyLoader: " + e.message());
    }
}

void TCopyLoader::Begin()
{
    TResult result = connection_.CheckResult(PQexec(connection_.Handle(), statement_.c_str()), statement_);
    if (!result.IsCopyIn())
        throw Exception("TCopyLoader: the server did not start the COPY\r\n" + statement_);
    active_ = true;
    valuesInRow_ = 0;
    buffer_.clear();
}

void TCopyLoader::StartValue()
{
    if (!active_)
        throw Exception("TCopyLoader: Begin was not called\r\n" + statement_);
    if (valuesInRow_ > 0)
        buffer_.push_back('\t');
    ++valuesInRow_;
}

void TCopyLoader::AddValue(std::string_view text)
{
    StartValue();
    for (const char c : text) {
        switch (c) {
        case '\\': buffer_ += "\\\\"; break;
        case '\t': buffer_ += "\\t"; break;
        case '\n': buffer_ += "\\n"; break;
        case '\r': buffer_ += "\\r"; break;
        case '\0': throw Exception("TCopyLoader: a value holds a NUL character\r\n" + statement_);
        default: buffer_.push_back(c);
        }
    }
}

void TCopyLoader::AddNull()
{
    StartValue();
    buffer_ += "\\N";
}

void TCopyLoader::EndRow()
{
    if (valuesInRow_ != columnCount_)
        throw Exception("TCopyLoader: a row has " + std::to_string(valuesInRow_) + " values for "
                        + std::to_string(columnCount_) + " columns\r\n" + statement_);
    buffer_.push_back('\n');
    valuesInRow_ = 0;
    if (buffer_.size() >= kSendSize)
        Flush();
}

void TCopyLoader::Send(const char* data, std::size_t size)
{
    if (PQputCopyData(connection_.Handle(), data, static_cast<int>(size)) != 1)
        throw DatabaseException(statement_ + "\r\n" + PQerrorMessage(connection_.Handle()), statement_, "");
}

void TCopyLoader::Flush()
{
    if (!buffer_.empty())
        Send(buffer_.data(), buffer_.size());
    buffer_.clear();
}

long long TCopyLoader::Finish()
{
    if (!active_)
        throw Exception("TCopyLoader: Begin was not called\r\n" + statement_);
    if (valuesInRow_ != 0)
        throw Exception("TCopyLoader: the last row was not ended\r\n" + statement_);
    Flush();
    active_ = false;
    pg_conn* conn = connection_.Handle();
    if (PQputCopyEnd(conn, nullptr) != 1)
        throw DatabaseException(statement_ + "\r\n" + PQerrorMessage(conn), statement_, "");
    pg_result* first = PQgetResult(conn);
    while (pg_result* rest = PQgetResult(conn))
        PQclear(rest);
    return connection_.CheckResult(first, statement_).RowsAffected();
}

void TCopyLoader::Abort(const std::string& reason)
{
    if (!active_)
        return;
    active_ = false;
    buffer_.clear();
    valuesInRow_ = 0;
    pg_conn* conn = connection_.Handle();
    PQputCopyEnd(conn, reason.c_str());
    // The server answers the abort with an error result; that is the expected end.
    while (pg_result* rest = PQgetResult(conn))
        PQclear(rest);
}

} // namespace tarnwick
