/*
 * Owns one libpq session and the cancel handle that another thread may use to stop a running
 * statement. Open passes only the fields that are set, connects, and then takes a cancel handle
 * under cancelLock_. Close frees that handle under the same lock before it ends the session.
 * Statements are sent without blocking: Await polls for their results while it watches for stop
 * requests. CheckResult then turns the last result into a TResult, or into a DatabaseException
 * carrying an SQLSTATE.
 */
#include "connection/Connection.h"

#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

#include <libpq-fe.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

std::string TrimEnd(std::string s)
{
    // Strips the newline that libpq puts at the end of its messages.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

void LogNotice(void*, const char* message)
{
    // Server notices go to the debug log instead of libpq's default output on stderr.
    TLog::Global().Debug("server notice: " + TrimEnd(message));
}

} // namespace

TConnection::TConnection() = default;

TConnection::TConnection(TConnection&& other) noexcept
    : Server(std::move(other.Server)), Port(other.Port), Username(std::move(other.Username)),
      Password(std::move(other.Password)), Database(std::move(other.Database)), LoginPrompt(other.LoginPrompt),
      conn_(std::exchange(other.conn_, nullptr)), providerName_(std::move(other.providerName_)), options_(std::move(other.options_))
{
}

TConnection& TConnection::operator=(TConnection&& other) noexcept
{
    if (this != &other) {
        // Ends this object's own session first, so its handles are not lost when the other's are
        // taken.
        Close();
        Server = std::move(other.Server);
        Port = other.Port;
        Username = std::move(other.Username);
        Password = std::move(other.Password);
        Database = std::move(other.Database);
        LoginPrompt = other.LoginPrompt;
        conn_ = std::exchange(other.conn_, nullptr);
        {
            // Both mutexes are locked together, without deadlock whatever order another thread
            // uses.
            const std::scoped_lock guard(cancelLock_, other.cancelLock_);
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        providerName_ = std::move(other.providerName_);
        options_ = std::move(other.options_);
    }
    return *this;
}

TConnection::~TConnection() { Close(); }

void TConnection::SetProviderOption(const std::string& name, std::string value)
{
    options_[LowerAscii(name)] = std::move(value);
}

std::string TConnection::ProviderOption(const std::string& name) const
{
    const auto found = options_.find(LowerAscii(name));
    return found == options_.end() ? std::string() : found->second;
}

void TConnection::Open()
{
    Close();
    // A port of 0 or less becomes empty and is then left out.
    const std::string port = Port > 0 ? std::to_string(Port) : std::string();
    std::vector<const char*> keys;
    std::vector<const char*> values;
    // Values must outlive the connect call: only pointers to named strings and literals.
    auto add = [&](const char* key, const char* value) {
        // Null and empty values are skipped, so libpq takes them from its environment.
        if (value && *value) {
            keys.push_back(key);
            values.push_back(value);
        }
    };
    add("host", Server.c_str());
    add("port", port.c_str());
    add("user", Username.c_str());
    add("password", Password.c_str());
    add("dbname", Database.c_str());
    add("client_encoding", "UTF8");
    add("fallback_application_name", "tarnwick");
    // A timeout set in the environment wins over the 15 seconds given here.
    if (!std::getenv("PGCONNECT_TIMEOUT"))
        add("connect_timeout", "15");
    // libpq reads both arrays up to this null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // expand_dbname 0: a database name is only ever a name, never a connection string.
    pg_conn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    // libpq gives no object only when it cannot allocate one; 08001 is the SQLSTATE of a
    // connection that could not be made.
    if (!conn)
        throw DatabaseException("out of memory", "", "08001");
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = TrimEnd(PQerrorMessage(conn));
        // The failed object is freed before throwing, and conn_ stays empty.
        PQfinish(conn);
        throw DatabaseException(message, "", "08001");
    }
    PQsetNoticeProcessor(conn, LogNotice, nullptr);
    conn_ = conn;
    const std::lock_guard<std::mutex> guard(cancelLock_);
    // Set under the lock, so a Cancel from another thread sees either no handle or a complete one.
    cancel_ = PQgetCancel(conn_);
}

void TConnection::Close()
{
    {
        const std::lock_guard<std::mutex> guard(cancelLock_);
        if (cancel_)
            PQfreeCancel(std::exchange(cancel_, nullptr));
    }
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

// A session that broke after opening counts as not open.
bool TConnection::IsOpen() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

std::string TConnection::EffectiveServer() const
{
    return Server.empty() && conn_ ? PQhost(conn_) : Server;
}

int TConnection::EffectivePort() const
{
    // Example: Port 0 on an open session gives the port libpq used, e.g. 5432 from PGPORT.
    return Port <= 0 && conn_ ? std::atoi(PQport(conn_)) : Port;
}

std::string TConnection::EffectiveUsername() const
{
    return Username.empty() && conn_ ? PQuser(conn_) : Username;
}

std::string TConnection::EffectiveDatabase() const
{
    return Database.empty() && conn_ ? PQdb(conn_) : Database;
}

pg_conn* TConnection::Handle() const
{
    if (!conn_)
        throw Exception("Connection is not connected");
    return conn_;
}

std::string TConnection::ServerVersion() const
{
    const char* version = PQparameterStatus(Handle(), "server_version");
    return version ? version : "";
}

TResult TConnection::CheckResult(pg_result* result, const std::string& statement) const
{
    TResult owned(result);
    // A null result, from a failed send, counts as a fatal error.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // COPY_IN passes so that TCopyLoader can go on sending rows; Execute ends such a COPY itself.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY
        || status == PGRES_COPY_IN)
        return owned;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string serverText = primary ? primary : TrimEnd(conn_ ? PQerrorMessage(conn_) : "no connection");
    // A session the server ended (terminated backend, restart) counts as a lost
    // connection whatever state the last message carried.
    const bool lost = !conn_ || PQstatus(conn_) == CONNECTION_BAD;
    // A lost session gets 08006, so callers can tell it from a statement error; otherwise the
    // server's SQLSTATE, or empty.
    throw DatabaseException(statement + "\r\n" + serverText, statement, lost ? "08006" : state ? state : "");
}

void TConnection::WaitForResult()
{
    while (PQisBusy(conn_)) {
        // Sent again while the statement goes on: the server drops a cancel
        // that comes before it has started the statement.
        if (IsStopRequested())
            Cancel();
        pollfd ready{PQsocket(conn_), POLLIN, 0};
        // Waits at most 100 ms for data, so a stop request is seen within that time; an
        // interrupted poll just goes round again.
        if (::poll(&ready, 1, 100) < 0 && errno != EINTR)
            return;
        if (!PQconsumeInput(conn_))
            return;   // PQgetResult reports the broken connection
    }
}

pg_result* TConnection::Await(int sent)
{
    if (!sent)
        return nullptr;   // CheckResult reports the connection's message
    // Earlier results are cleared and only the last is kept, so a text of several statements
    // reports its last result, which is the error when one fails.
    pg_result* last = nullptr;
    for (;;) {
        WaitForResult();
        pg_result* result = PQgetResult(conn_);
        if (!result)
            break;
        PQclear(last);
        last = result;
        const ExecStatusType status = PQresultStatus(result);
        // In a COPY state PQgetResult returns no null until the copy ends, so the loop stops here;
        // a broken connection stops it too.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH ||
            PQstatus(conn_) == CONNECTION_BAD)
            break;
    }
    return last;
}

TResult TConnection::Execute(const std::string& sql)
{
    pg_conn* conn = Handle();
    TResult result = CheckResult(Await(PQsendQuery(conn, sql.c_str())), sql);
    if (!result.IsCopyIn())
        return result;
    // A COPY from the client's input only works through TCopyLoader; end it here
    // so the session does not stay waiting for data.
    PQputCopyEnd(conn, "COPY FROM STDIN is not supported in a plain statement");
    // Reads the ended COPY's results, so the session is ready for the next statement.
    while (pg_result* rest = PQgetResult(conn))
        PQclear(rest);
    throw DatabaseException(sql + "\r\nCOPY FROM STDIN is not supported in a plain statement", sql, "0A000");
}

void TConnection::StartTransaction() { Execute("BEGIN"); }

void TConnection::Commit() { Execute("COMMIT"); }

void TConnection::Rollback() { Execute("ROLLBACK"); }

bool TConnection::InTransaction() const
{
    if (!conn_)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    // A failed transaction still counts, since it must be rolled back.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void TConnection::Cancel()
{
    const std::lock_guard<std::mutex> guard(cancelLock_);
    if (!cancel_)
        return;
    char error[256];
    // The outcome is not checked; a cancel that arrives after the statement ended does nothing.
    PQcancel(cancel_, error, sizeof error);
}

std::string ConnectionLogonName(const TConnection& connection)
{
    std::string name;
    const std::string user = connection.EffectiveUsername();
    const std::string server = connection.EffectiveServer();
    const int port = connection.EffectivePort();
    if (!user.empty())
        name += user + "@";
    if (!server.empty())
        name += server + ":";
    if (port > 0)
        name += std::to_string(port) + ":";
    name += connection.EffectiveDatabase();
    // Example: user "u", server "db", port 5432 and no database give "u@db:5432:", and the last
    // ":" is dropped.
    if (!name.empty() && name.back() == ':')
        name.pop_back();
    return name;
}

} // namespace tarnwick
