/*
 * Moves the PostgreSQL logon fields between command-line parameters, a TConnection, the registry
 * and an INI section, and checks them before connecting. The port stays as text except where a
 * number is needed: PortNumber converts it for the connection and the registry, while the INI file
 * keeps it as typed. After a connection opens, AfterConnect logs the encodings and sets the client
 * encoding back to UTF8 when the database uses UTF8.
 */
#include "connection/PostgresDBLogonOption.h"

#include "connection/Connection.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/TextUtil.h"

#include <strings.h>

#include <charconv>
#include <clocale>

namespace tarnwick {
namespace {

// The value of the first "name=value" entry whose name matches, ignoring case.
std::string ParamValue(const std::vector<std::string>& params, const char* name)
{
    for (const std::string& param : params) {
        // Entries without "=" are skipped, and the value keeps any further "=" signs; "PORT=5433"
        // matches the name "port".
        const auto equals = param.find('=');
        if (equals != std::string::npos && strcasecmp(param.substr(0, equals).c_str(), name) == 0)
            return param.substr(equals + 1);
    }
    return {};
}

std::string LongOrShort(const std::vector<std::string>& params, const char* longName, const char* shortName)
{
    // The long name wins unless its trimmed value is empty: an empty postgres_server with
    // server=db gives "db".
    const std::string value = TrimText(ParamValue(params, longName));
    return value.empty() ? TrimText(ParamValue(params, shortName)) : value;
}

// A value between double quotes that a POSIX shell reads back unchanged.
std::string ShellDoubleQuoted(const std::string& value)
{
    std::string quoted = "\"";
    for (const char c : value) {
        // These four are the characters still special inside shell double quotes; a"b becomes
        // "a\"b".
        if (c == '"' || c == '$' || c == '`' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// The first column of a one-row statement, or empty text when it fails.
std::string QueryText(TConnection& connection, const std::string& sql)
{
    try {
        const TResult result = connection.Execute(sql);
        return result.RowCount() > 0 ? result.Value(0, 0) : std::string();
    } catch (const Exception& e) {
        TLog::Global().Debug("TPostgresDBLogonOption.AfterConnect: " + e.message());
        return {};
    }
}

} // namespace

int TPostgresDBLogonOption::PortNumber() const
{
    const std::string text = TrimText(Port);
    if (text.empty())
        return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // " 5433 " gives 5433, while "abc", "0", "5433x" and a value too large for int all give 5432,
    // because the whole trimmed text must parse to a positive number.
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 5432;
}

bool TPostgresDBLogonOption::Check()
{
    const std::pair<const std::string*, const char*> required[] = {
        {&Username, "Please enter Username."},
        {&Password, "Please enter Password."},
        {&Server, "Please enter Server (hostname or ip)."},
        {&Port, "Please enter Port."},
    };
    // Checked in this order and without trimming; Database may stay empty.
    for (const auto& [field, message] : required) {
        if (field->empty()) {
            ErrorMessage = message;
            return false;
        }
    }
    return true;
}

void TPostgresDBLogonOption::LoadFromParams(const std::vector<std::string>& params)
{
    // Every field is overwritten, so one absent from params becomes empty.
    Username = LongOrShort(params, "postgres_username", "username");
    Password = LongOrShort(params, "postgres_password", "password");
    Server = LongOrShort(params, "postgres_server", "server");
    Database = LongOrShort(params, "postgres_database", "database");
    Port = LongOrShort(params, "postgres_port", "port");
    UseUnicode = LowerAscii(LongOrShort(params, "postgres_unicode", "unicode"));
}

std::string TPostgresDBLogonOption::GetCmdLineParams(bool maskPassword) const
{
    const std::pair<const char*, std::string> params[] = {
        {"postgres_username", Username},
        {"postgres_password", maskPassword ? std::string("******") : Password},
        {"postgres_server", Server},
        {"postgres_database", Database},
        {"postgres_port", Port},
        {"postgres_unicode", UseUnicode},
    };
    std::string text;
    // Each pair adds text such as a space followed by postgres_port="5432"; empty values are still
    // written as "".
    for (const auto& [name, value] : params)
        text += std::string(" ") + name + "=" + ShellDoubleQuoted(value);
    return text;
}

void TPostgresDBLogonOption::AssignFromConnection(const TConnection& connection)
{
    Username = connection.Username;
    Password = connection.Password;
    Server = connection.Server;
    Database = connection.Database;
    // A port of 0 or below becomes empty text, which PortNumber reads back as 0.
    Port = connection.Port > 0 ? std::to_string(connection.Port) : std::string();
    UseUnicode = connection.ProviderOption("UseUnicode");
}

void TPostgresDBLogonOption::AssignToConnection(TConnection& connection) const
{
    connection.Username = Username;
    connection.Password = Password;
    connection.Server = Server;
    connection.Database = Database;
    // An empty Port goes out as 0, leaving the port to libpq's environment; unreadable text goes
    // out as 5432.
    connection.Port = PortNumber();
    connection.SetProviderOption("UseUnicode", UseUnicode);
}

void TPostgresDBLogonOption::AfterConnect(TConnection& connection)
{
    if (!connection.IsOpen())
        return;
    TLogger& log = TLog::Global();
    const std::string server = QueryText(
        connection, "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = current_database()");
    log.Debug("server encoding " + server + ".");
    const std::string client = QueryText(connection, "SHOW CLIENT_ENCODING");
    log.Debug("client encoding " + client + ".");
    // A null locale argument only reads the current LC_CTYPE setting without changing it.
    const char* language = std::setlocale(LC_CTYPE, nullptr);
    log.Debug(std::string("system language ") + (language ? language : "") + ".");
    log.Debug("use unicode " + UseUnicode + ".");
    // Text always travels as UTF-8 (set when connecting); this only mends a
    // session whose encoding was changed behind our back.
    if (server == "UTF8" && client != server) {
        try {
            connection.Execute("set client_encoding to 'UTF8'");
            log.Debug("set client_encoding from " + client + " to " + server + ", ok.");
        } catch (const Exception&) {
            log.Debug("set client_encoding from " + client + " to " + server + ", failed.");
        }
    }
}

void TPostgresDBLogonOption::LoadKeysFromRegistry(const TRegistry& registry)
{
    // The base class reads its own keys first; this adds the PostgreSQL ones.
    TDBLogonOption::LoadKeysFromRegistry(registry);
    Server = registry.ReadString("Server");
    // A missing Port value loads as empty text, unlike the INI file, where a missing Port reads as
    // "5432".
    Port = registry.ValueExists("Port") ? std::to_string(registry.ReadInteger("Port")) : std::string();
    Username = registry.ReadString("Username");
    Database = registry.ReadString("Database");
}

void TPostgresDBLogonOption::SaveKeysToRegistry(TRegistry& registry) const
{
    TDBLogonOption::SaveKeysToRegistry(registry);
    // Port follows as an integer through PortNumber, so unreadable text is saved as 5432.
    registry.WriteString("Server", Server);
    // An empty port (left to the environment) is stored as no value at all.
    if (TrimText(Port).empty())
        registry.DeleteValue("Port");
    else
        registry.WriteInteger("Port", PortNumber());
    registry.WriteString("Username", Username);
    registry.WriteString("Database", Database);
}

void TPostgresDBLogonOption::LoadKeysFromIniFile(const TIniFile& ini, const std::string& section)
{
    TDBLogonOption::LoadKeysFromIniFile(ini, section);
    Server = ini.ReadString(section, "Server", "");
    Port = ini.ReadString(section, "Port", "5432");
    Username = ini.ReadString(section, "Username", "");
    Database = ini.ReadString(section, "Database", "");
}

void TPostgresDBLogonOption::SaveKeysToIniFile(TIniFile& ini, const std::string& section) const
{
    TDBLogonOption::SaveKeysToIniFile(ini, section);
    ini.WriteString(section, "Server", Server);
    // The port text is written as typed, so unlike the registry a non-numeric value survives a
    // save.
    ini.WriteString(section, "Port", Port);
    ini.WriteString(section, "Username", Username);
    ini.WriteString(section, "Database", Database);
}

} // namespace tarnwick
