/*
 * Opens the one PostgreSQL connection of a logon, optionally through an SSH tunnel, from an INI
 * section, from command-line parameters, or from the option a dialog filled. Each path first
 * copies the option's settings into the connection, and into any tunnel. It then opens the tunnel,
 * which repoints the connection at the tunnel's local end, and then the connection itself, after
 * which the option's AfterConnect runs. A logon that shares another's settings skips both the
 * option and a tunnel of its own. LogonTargetDB chooses between the parameters and the session
 * file.
 */
#include "connection/DBLogon.h"

#include "connection/ConnectionSettings.h"
#include "connection/LogonSSHTunnel.h"
#include "connection/PostgresDBLogonOption.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cstdlib>

namespace tarnwick {
namespace {

// The database port the tunnel forwards to: the connection's, else libpq's default.
int DatabasePort(const TConnection& connection)
{
    // A port set on the connection wins. Otherwise PGPORT is used, and an unset, zero or
    // non-numeric value (atoi gives 0) falls back to 5432; for example, PGPORT="abc" yields 5432.
    if (connection.Port > 0)
        return connection.Port;
    const char* env = std::getenv("PGPORT");
    const int port = env ? std::atoi(env) : 0;
    return port > 0 ? port : 5432;
}

} // namespace

TDBLogon::TDBLogon(std::string databaseName, std::unique_ptr<TLogonTunnel> tunnel)
    : databaseName_(std::move(databaseName)), tunnel_(std::move(tunnel)),
      option_(std::make_unique<TPostgresDBLogonOption>())
{
    // The match is a case-insensitive substring, so "Postgres" and "PostgreSQL" both pass and any
    // other name throws.
    if (LowerAscii(databaseName_).find("postgres") == std::string::npos)
        throw Exception("TDBLogon: unsupported database type " + databaseName_);
    connection_.SetProviderName("PostgreSQL");
    connection_.LoginPrompt = false;
    option_->InitConnection(connection_);
}

TDBLogon::~TDBLogon() { Disconnect(); }

void TDBLogon::SetTunnel(std::unique_ptr<TLogonTunnel> tunnel)
{
    if (tunnel_)
        tunnel_->Close();
    tunnel_ = std::move(tunnel);
}

void TDBLogon::OpenTunnel()
{
    if (!option_->UseSSH)
        return;
    if (!tunnel_) {
        // Made on first use: the SSH side creates its known-hosts folder.
        tunnel_ = std::make_unique<TLogonSSHTunnel>();
        option_->SSHOption->AssignToTunnel(*tunnel_);
    }
    // The target port must be read here, before the next two lines overwrite Server and Port with
    // the tunnel's local end.
    const TTunnelEndpoint local = tunnel_->Open(DatabasePort(connection_));
    connection_.Server = local.Host;
    connection_.Port = local.Port;
}

bool TDBLogon::LogonFromIniFile(const std::string& fileName, const std::string& section)
{
    option_->LoadFromIniFile(fileName, section);
    option_->AssignTo(connection_, tunnel_.get());
    TLog::Global().Debug("TDBLogon.LogonFromIniFile: " + option_->GetDescription());
    // The prefix is built after AssignTo, so the message names the database taken from the INI
    // section.
    const std::string prefix = "Can not via ini login database " + connection_.Database + ". ";
    try {
        OpenTunnel();
    } catch (const Exception& e) {
        // Tunnel failures get the extra "At SSH connect: " so they can be told apart from failures
        // of the connection itself.
        throw Exception(prefix + "At SSH connect: " + e.message());
    }
    try {
        connection_.Open();
    } catch (const Exception& e) {
        throw Exception(prefix + e.message());
    }
    option_->AfterConnect(connection_);
    return connection_.IsOpen();
}

bool TDBLogon::LogonFromParams(const std::vector<std::string>& params)
{
    option_->LoadFromParams(params);
    option_->AssignTo(connection_, tunnel_.get());
    TLog::Global().Debug("TDBLogon.LogonFromParams:" + option_->GetCmdLineParams(true));
    try {
        connection_.Open();   // never through the tunnel
    } catch (const Exception& e) {
        throw Exception("Can not via cmd login database " + connection_.Database + ". " + e.message());
    }
    option_->AfterConnect(connection_);
    return connection_.IsOpen();
}

void TDBLogon::OpenFromOption()
{
    // From the option each time: after a tunnel the connection points at the local port.
    if (!sharedSettings_) {
        // When settings are shared, this block is skipped. The connection keeps the copied
        // parameters, possibly another logon's tunnel end, and opens no tunnel of its own.
        option_->AssignTo(connection_, tunnel_.get());
        OpenTunnel();
    }
    connection_.Open();
}

void TDBLogon::ShareSettingsOf(TDBLogon& other)
{
    CopyConnectionSettings(connection_, other.connection_);
    sharedSettings_ = true;
}

bool TDBLogon::ConnectWithOption()
{
    OpenFromOption();
    if (!connection_.IsOpen())
        return false;
    // The name is taken after opening. It is then used as the registry key of the saved logon and,
    // with an empty role, stored in the value "LastServer".
    const std::string name = GetLogonName();
    option_->SaveToRegistry(name);
    option_->WriteLastLogonName(name, "");
    TLog::Global().Debug(option_->GetDescription());
    option_->AfterConnect(connection_);
    return true;
}

std::string TDBLogon::GetLogonName() const
{
    // Through an open tunnel the connection names the local end, so a scratch connection filled
    // from the option supplies the real server and port.
    if (!tunnel_ || !tunnel_->IsOpen())
        return option_->GetLogonName(connection_);
    TConnection named;
    option_->AssignToConnection(named);
    return option_->GetLogonName(named);
}

void TDBLogon::Disconnect()
{
    connection_.Close();
    if (tunnel_)
        tunnel_->Close();
}

bool TDBLogon::CheckConnection(const std::string& testSql)
{
    // Cleared first so that LastError reports only this call's reopen failure.
    lastError_.clear();
    bool good = connection_.IsOpen();
    if (good && !testSql.empty()) {
        try {
            connection_.Execute(testSql);
        } catch (const Exception& e) {
            TLog::Global().Debug("TDBLogon.CheckConnection: " + e.message());
            good = false;
        }
    }
    if (good)
        return true;
    // Reopen failures are logged and kept rather than thrown; the return value tells the caller
    // the outcome.
    try {
        OpenFromOption();
    } catch (const Exception& e) {
        lastError_ = e.message();
        TLog::Global().Error(lastError_);
    }
    return connection_.IsOpen();
}

bool LogonTargetDB(TDBLogon& logon, const std::vector<std::string>& params, const std::string& sessionFile)
{
    // The name is the text before '=', or the whole parameter when it has none. Because a
    // substring suffices, both "Server=db1" and "TargetDatabase=x" count as logon parameters.
    const bool fromParams = std::any_of(params.begin(), params.end(), [](const std::string& param) {
        const std::string name = LowerAscii(param.substr(0, param.find('=')));
        return name.find("database") != std::string::npos || name.find("server") != std::string::npos;
    });
    if (fromParams)
        return logon.LogonFromParams(params);
    if (!sessionFile.empty() && TMyIniFile(sessionFile).SectionExists("TargetDB"))
        return logon.LogonFromIniFile(sessionFile, "TargetDB");
    throw Exception("Can not logon Target DB, no cmd params, no ini values.");
}

} // namespace tarnwick
