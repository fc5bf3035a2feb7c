#pragma once
// The logon procedure of the one database connection: it owns the connection,
// the logon option and (when given one) the SSH tunnel, and opens the
// connection from a logon section of an INI file, from command-line
// parameters, or from the option as a logon dialog filled it. Passwords never
// reach the log; parameter texts are logged masked.
#include "connection/Connection.h"
#include "connection/DBLogonOption.h"
#include "connection/LogonTunnel.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TDBLogon {
public:
    // `databaseName` is the database type ("Postgres"); only PostgreSQL exists.
    // Without a tunnel, the SSH tunnel (TLogonSSHTunnel) is made when a logon
    // first asks for one.
    explicit TDBLogon(std::string databaseName, std::unique_ptr<TLogonTunnel> tunnel = nullptr);
    TDBLogon(const TDBLogon&) = delete;
    TDBLogon& operator=(const TDBLogon&) = delete;
    // Closes the connection, then the tunnel.
    ~TDBLogon();

    const std::string& DatabaseName() const { return databaseName_; }
    TConnection& Connection() { return connection_; }
    TDBLogonOption& GetLogonOption() { return *option_; }
    TLogonTunnel* Tunnel() { return tunnel_.get(); }
    void SetTunnel(std::unique_ptr<TLogonTunnel> tunnel);

    // Both return whether the connection is open and otherwise fail with
    // "Can not via ini login database <db>. [At SSH connect: ]<reason>" or
    // "Can not via cmd login database <db>. <reason>".
    bool LogonFromIniFile(const std::string& fileName, const std::string& section);
    bool LogonFromParams(const std::vector<std::string>& params);

    // The dialog's connect attempt once its fields are in the option: open the
    // tunnel when asked and the connection; on success save the logon under its
    // name (password only when "Save Password" is set) and remember it as the
    // last one. Errors reach the caller unchanged.
    bool ConnectWithOption();

    // Makes this logon a second session beside `other`'s: the same connection
    // parameters, which through a tunnel name `other`'s local end (it takes
    // more than one connection). From then on it (re)connects with these
    // alone, never through the option or a tunnel of its own. Opens nothing.
    void ShareSettingsOf(TDBLogon& other);

    void Disconnect();
    bool IsConnected() const { return connection_.IsOpen(); }
    // Runs the test statement (none: the connection must be open); on failure
    // reopens once. False when still not connected; LastError says why.
    bool CheckConnection(const std::string& testSql);
    const std::string& LastError() const { return lastError_; }
    // The connection's logon name; through the tunnel, that of the server and
    // port the option names (the tunnel's own socket is a new one each time).
    std::string GetLogonName() const;

private:
    // Opens the tunnel when the option asks for one and points the connection at it.
    void OpenTunnel();
    void OpenFromOption();

    std::string databaseName_;
    TConnection connection_;
    std::unique_ptr<TLogonTunnel> tunnel_;
    std::unique_ptr<TDBLogonOption> option_;
    std::string lastError_;
    bool sharedSettings_ = false;
};

// The command line's choice: logon parameters when any parameter name holds
// "database" or "server" (any case), else the "TargetDB" section of the session
// file when it has one; otherwise fails with "Can not logon Target DB, no cmd
// params, no ini values.".
bool LogonTargetDB(TDBLogon& logon, const std::vector<std::string>& params, const std::string& sessionFile);

} // namespace tarnwick
