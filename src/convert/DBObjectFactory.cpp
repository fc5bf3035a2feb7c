/*
 * Maps database type names to provider names and role class names, and builds per-database objects
 * through the class registry. The constructor creates the logon first, then the catalogue and
 * script runner on the logon's connection. The destructor frees them in reverse order, so neither
 * outlives the connection it points at. NewPeer gives a second factory of the same type that
 * carries the logon settings.
 */
#include "convert/DBObjectFactory.h"

#include "connection/Connection.h"
#include "connection/DBLogon.h"
#include "connection/SqlExecutor.h"
#include "dbschema/DBDictionary.h"
#include "dbschema/DBHelper.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

std::string NormaliseProviderName(const std::string& name)
{
    const std::string lower = LowerAscii(name);
    // Rules are tried in order and the first match wins. For example, "Microsoft SQL Server"
    // lowers to "microsoft sql server", which contains "sql server", giving "MsSql".
    static const std::pair<const char*, const char*> rules[] = {
        {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"}};
    for (const auto& [part, type] : rules) {
        if (lower.find(part) != std::string::npos)
            return type;
    }
    // An unmatched name is returned in its original case, not lowered.
    return name;
}

std::string ProviderNameOf(const std::string& typeName)
{
    static const std::pair<const char*, const char*> names[] = {
        {"MsSql", "SQL Server"}, {"Mysql", "MySQL"}, {"Postgres", "PostgreSQL"}, {"Sqlite", "SQLite"}};
    for (const auto& [type, provider] : names) {
        if (typeName == type)
            return provider;
    }
    return typeName;
}

std::string QualifiedRoleClass(const std::string& typeName, const std::string& role)
{
    const std::string t = NormaliseProviderName(typeName);
    // For example, "PostgreSQL" with "DBHelper" normalises to "Postgres" and gives
    // "UPostgresDBHelper.TPostgresDBHelper".
    return "U" + t + role + ".T" + t + role;
}

// Members initialise in declaration order, DBType then Logon, which the list relies on: Dictionary
// and SqlExecutor dereference Logon.
TDBObjectFactory::TDBObjectFactory(std::string dbType)
    : DBType(std::move(dbType)), Logon(NewDBLogon(DBType)), Dictionary(NewDictionary(Logon->Connection())),
      SqlExecutor(NewSqlExecutor(Logon->Connection()))
{
}

TDBObjectFactory::~TDBObjectFactory()
{
    SqlExecutor.reset();
    Dictionary.reset();
    Logon.reset();
}

TConnection& TDBObjectFactory::GetConnection() const { return Logon->Connection(); }

std::unique_ptr<TDBObjectFactory> TDBObjectFactory::NewPeer() const
{
    auto peer = std::make_unique<TDBObjectFactory>(DBType);
    // The peer's constructor has already made its own logon and connection; only the settings are
    // copied over.
    peer->Logon->ShareSettingsOf(*Logon);
    return peer;
}

std::unique_ptr<TSqlExecutor> TDBObjectFactory::NewSqlExecutor(TConnection& connection)
{
    return std::make_unique<TUniSqlExecutor>(&connection);
}

std::unique_ptr<TDBLogon> TDBObjectFactory::NewDBLogon(const std::string& typeName)
{
    return std::make_unique<TDBLogon>(NormaliseProviderName(typeName));
}

std::unique_ptr<TConnection> TDBObjectFactory::NewConnection(const std::string& typeName)
{
    auto connection = std::make_unique<TConnection>();
    connection->LoginPrompt = false;
    // Normalising first lets any spelling reach the provider name, for example "postgresql"
    // becomes "Postgres" and then "PostgreSQL".
    connection->SetProviderName(ProviderNameOf(NormaliseProviderName(typeName)));
    return connection;
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDictionary(TConnection& connection)
{
    // The class is chosen from the connection's provider name, for example "PostgreSQL" gives
    // "UPostgresDBDictionary.TPostgresDBDictionary".
    auto dictionary = NewRoleObject<TDBDictionary>(connection.ProviderName(), "DBDictionary");
    dictionary->SetConnection(&connection);
    return dictionary;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::NewDBHelper(const std::string& typeName)
{
    return NewRoleObject<TDBHelper>(typeName, "DBHelper");
}

} // namespace tarnwick
