#pragma once
// The one database connection of a logon: its parameters, and the owner of the
// libpq handle. Move-only. Text always travels as UTF-8 (client_encoding is set
// on every connect), whatever the "UseUnicode" provider option says; the option
// is only kept so that logons read and write it unchanged.
//
// Parameters left empty (port 0) are not passed to libpq, so the ordinary libpq
// environment (PGHOST, PGPORT, PGUSER, PGDATABASE, PGPASSWORD, ~/.pgpass) fills
// them in.
//
// All calls come from one thread, except Cancel, which another thread may call
// at any time, also while the connection closes.
#include "connection/Result.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

struct pg_conn;
struct pg_cancel;

namespace tarnwick {

class TConnection {
public:
    TConnection();
    TConnection(TConnection&& other) noexcept;
    TConnection& operator=(TConnection&& other) noexcept;
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    ~TConnection();

    std::string Server;
    int Port = 0;
    std::string Username;
    std::string Password;
    std::string Database;
    bool LoginPrompt = false;   // kept for the logon's contract; a prompt is never shown

    const std::string& ProviderName() const { return providerName_; }
    void SetProviderName(std::string name) { providerName_ = std::move(name); }
    // Provider options such as "UseUnicode", names compared without regard to case.
    void SetProviderOption(const std::string& name, std::string value);
    std::string ProviderOption(const std::string& name) const;

    // Connects with the current parameters (closing an earlier session first).
    // Fails with DatabaseException carrying libpq's message.
    void Open();
    void Close();
    bool IsOpen() const;
    // What the open session really uses: the field when it was set, else what
    // libpq took from the environment. The field as set while closed.
    std::string EffectiveServer() const;
    int EffectivePort() const;
    std::string EffectiveUsername() const;
    std::string EffectiveDatabase() const;

    // The server's version text; fails with "Connection is not connected" when closed.
    std::string ServerVersion() const;

    // Runs a statement without parameters and returns its result.
    TResult Execute(const std::string& sql);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Asks the server to stop the running statement; safe from another thread.
    void Cancel();

    // For the access layer's own classes (query, loader): the open handle, or a
    // failure "Connection is not connected".
    pg_conn* Handle() const;
    // Turns a finished libpq result into a TResult, or throws DatabaseException
    // with `statement`, "\r\n" and the server's message.
    TResult CheckResult(pg_result* result, const std::string& statement) const;
    // For the access layer's own classes, after a statement was sent (`sent` is
    // the send call's answer): its last result, as PQexec gives it. A stop
    // request of the run on this thread (platform/StopRequest.h) cancels the
    // statement on the server; the wait notices it within a tenth of a second.
    pg_result* Await(int sent);

private:
    void WaitForResult();

    pg_conn* conn_ = nullptr;
    // Freed under the lock, so that Cancel from another thread never uses a freed handle.
    std::mutex cancelLock_;
    pg_cancel* cancel_ = nullptr;
    std::string providerName_ = "PostgreSQL";
    std::map<std::string, std::string> options_;   // keys lower-cased
};

// user@server:port:database as the connection uses them, each part only when
// known, without a trailing ":" (so a logon without a database ends with the port).
std::string ConnectionLogonName(const TConnection& connection);

} // namespace tarnwick
