#pragma once
// The database side's factory: builds the names of per-database classes from a
// database type ("Postgres") and a role ("DBHelper", "Writer" ...) and creates
// them through the class registry, and owns the side's connection and catalogue.
#include "convert/RttiUtil.h"

#include <memory>
#include <string>

namespace tarnwick {

class TConnection;
class TDBDictionary;
class TDBHelper;

// A provider name ("PostgreSQL") as a database type: lower-cased, then "Postgres"
// when it contains "postgres", "MsSql" for "sql server", "Mysql" for "mysql",
// "Sqlite" for "sqlite", "DBF" for "dbf"; otherwise the text unchanged.
std::string NormaliseProviderName(const std::string& name);
// The provider name a new connection is set to: "MsSql" gives "SQL Server",
// "Mysql" "MySQL", "Postgres" "PostgreSQL", "Sqlite" "SQLite"; others unchanged.
std::string ProviderNameOf(const std::string& typeName);
// "U" + T + role + ".T" + T + role, T being the normalised type name.
std::string QualifiedRoleClass(const std::string& typeName, const std::string& role);

class TDBObjectFactory {
public:
    explicit TDBObjectFactory(std::string dbType);
    virtual ~TDBObjectFactory();

    virtual std::string GetDBType() const { return DBType; }
    virtual TDBDictionary& GetDictionary() const { return *Dictionary; }
    TConnection& GetConnection() const { return *Connection; }

    // A new connection with its login prompt off and the provider of the type.
    static std::unique_ptr<TConnection> NewConnection(const std::string& typeName);
    // The catalogue of the connection's provider, given the connection.
    static std::unique_ptr<TDBDictionary> NewDictionary(TConnection& connection);
    static std::unique_ptr<TDBHelper> NewDBHelper(const std::string& typeName);
    // The object of a role for a database type, as the base the caller expects
    // ("LogonForm", "DBLogonOption", "TableCreator" ...).
    template <class Base>
    static std::unique_ptr<Base> NewRoleObject(const std::string& typeName, const std::string& role)
    {
        return TRttiUtil::CreateAs<Base>(QualifiedRoleClass(typeName, role));
    }

private:
    std::string DBType;
    // Held here until the logon object, which owns it in the end, takes it over.
    std::unique_ptr<TConnection> Connection;
    std::unique_ptr<TDBDictionary> Dictionary;
};

} // namespace tarnwick
