#include "connection/CopyLoader.h"

#include "connection/SqlLexer.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>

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

std::string NulMessage(const std::string& statement)
{
    return "TCopyLoader: a value holds a NUL character\r\n" + statement;
}

// The first byte of the text that COPY may have to escape (a backslash or a
// control character), or its size. Eight bytes at a time; in each test the
// lowest flagged byte is exact. The last few bytes are tested in the last
// eight, which overlap bytes already passed; a text shorter than that is
// tested padded with blanks, which are never flagged.
inline std::size_t FirstEscapeCandidate(std::string_view text)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
    const auto hits = [](std::uint64_t w) {
        const std::uint64_t backslash = w ^ (Ones * '\\');
        return (((backslash - Ones) & ~backslash) | ((w - Ones * 0x20) & ~w)) & Highs;
    };
    const auto firstHit = [&](std::size_t at, std::uint64_t w) {
        const std::uint64_t hit = hits(w);
        return hit ? at + static_cast<std::size_t>(__builtin_ctzll(hit)) / 8 : text.size();
    };
    const std::size_t size = text.size();
    std::uint64_t w;
    if (size < 8) {
        // In copies of fixed sizes: one of a variable size is a call.
        char bytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        std::size_t k = 0;
        if (size & 4) {
            std::memcpy(bytes, text.data(), 4);
            k = 4;
        }
        if (size & 2) {
            std::memcpy(bytes + k, text.data() + k, 2);
            k += 2;
        }
        if (size & 1)
            bytes[k] = text[k];
        std::memcpy(&w, bytes, 8);
        return firstHit(0, w);
    }
    std::size_t at = 0;
    for (; size - at >= 8; at += 8) {
        std::memcpy(&w, text.data() + at, 8);
        if (hits(w))
            return firstHit(at, w);
    }
    if (at == size)
        return at;
    std::memcpy(&w, text.data() + size - 8, 8);
    return firstHit(size - 8, w);
}

} // namespace

bool AppendCopyText(std::string& out, std::string_view value)
{
    static constexpr auto escaped = [] {
        std::array<bool, 256> table{};
        table['\\'] = table['\t'] = table['\n'] = table['\r'] = true;
        return table;
    }();
    // Most values need no escape: copy the runs between the characters that do.
    std::size_t from = 0;
    bool nul = false;
    for (std::size_t at = FirstEscapeCandidate(value); at < value.size();
         at += 1 + FirstEscapeCandidate(value.substr(at + 1))) {
        const char c = value[at];
        if (!escaped[static_cast<unsigned char>(c)]) {
            nul |= c == '\0';
            continue;
        }
        out.append(value.data() + from, at - from);
        out.push_back('\\');
        out.push_back(c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
        from = at + 1;
    }
    out.append(value.data() + from, value.size() - from);
    return nul;
}

std::vector<std::optional<std::string>> SplitCopyRow(std::string_view row)
{
    // A tab inside a value is escaped, so every raw tab ends a value.
    std::vector<std::optional<std::string>> values;
    for (std::size_t from = 0;;) {
        const std::size_t tab = std::min(row.find('\t', from), row.size());
        const std::string_view raw = row.substr(from, tab - from);
        if (raw == "\\N") {
            values.emplace_back();
        } else {
            std::string& value = values.emplace_back(std::string()).value();
            for (std::size_t i = 0; i < raw.size(); ++i) {
                const char c = raw[i];
                if (c != '\\' || i + 1 == raw.size()) {
                    value.push_back(c);
                    continue;
                }
                const char next = raw[++i];
                value.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next);
            }
        }
        if (tab == row.size())
            return values;
        from = tab + 1;
    }
}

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
    TResult result =
        connection_.CheckResult(connection_.Await(PQsendQuery(connection_.Handle(), statement_.c_str())), statement_);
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
    if (text.find('\0') != std::string_view::npos)
        throw Exception(NulMessage(statement_));
    StartValue();
    AppendCopyText(buffer_, text);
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

void TCopyLoader::AddRows(std::string_view rows)
{
    if (!active_)
        throw Exception("TCopyLoader: Begin was not called\r\n" + statement_);
    if (valuesInRow_ != 0)
        throw Exception("TCopyLoader: the last row was not ended\r\n" + statement_);
    if (rows.find('\0') != std::string_view::npos)
        throw Exception(NulMessage(statement_));
    Flush();
    if (!rows.empty())
        Send(rows.data(), rows.size());
}

void TCopyLoader::Send(const char* data, std::size_t size)
{
    // A server that waits (for a lock held elsewhere) stops reading, and the
    // send then waits too: a stop request cancels the COPY, and the server
    // reads on, discarding.
    TStopRequest::THook hook(CurrentStop(), [this] { connection_.Cancel(); });
    if (IsStopRequested())
        connection_.Cancel();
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
    return connection_.CheckResult(connection_.Await(1), statement_).RowsAffected();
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
    // A server that waits for a lock reads the abort only once it has the lock:
    // the wait must stay one that a stop request cancels.
    PQclear(connection_.Await(1));
}

} // namespace tarnwick
