#pragma once
// The database side's factory: builds the names of per-database classes from a
// database type ("Postgres") and a role ("DBHelper", "Writer" ...) and creates
// them through the class registry, and owns the side's logon (with its
// connection), catalogue and script runner. It is the schema source a table
// destination reads its table description through.
#include "convert/RttiUtil.h"
#include "dbschema/TableStruct.h"

#include <memory>
#include <string>

namespace tarnwick {

class TConnection;
class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TSqlExecutor;

// A provider name ("PostgreSQL") as a database type: lower-cased, then "Postgres"
// when it contains "postgres", "MsSql" for "sql server", "Mysql" for "mysql",
// "Sqlite" for "sqlite", "DBF" for "dbf"; otherwise the text unchanged.
std::string NormaliseProviderName(const std::string& name);
// The provider name a new connection is set to: "MsSql" gives "SQL Server",
// "Mysql" "MySQL", "Postgres" "PostgreSQL", "Sqlite" "SQLite"; others unchanged.
std::string ProviderNameOf(const std::string& typeName);
// "U" + T + role + ".T" + T + role, T being the normalised type name.
std::string QualifiedRoleClass(const std::string& typeName, const std::string& role);

class TDBObjectFactory : public TDBSchemaSource {
public:
    explicit TDBObjectFactory(std::string dbType);
    // Frees the script runner, the catalogue and the logon, in this order.
    ~TDBObjectFactory() override;

    std::string GetDBType() const override { return DBType; }
    virtual TDBDictionary& GetDictionary() const { return *Dictionary; }
    TDBDictionary& GetDictionary() override { return *Dictionary; }
    virtual TDBLogon& GetLogon() const { return *Logon; }
    virtual TSqlExecutor& GetSqlExecutor() const { return *SqlExecutor; }
    // The logon's connection.
    TConnection& GetConnection() const;
    // A factory of the same type whose logon has this one's settings and a
    // connection of its own (closed), for work on another thread: one
    // connection serves one thread at a time.
    std::unique_ptr<TDBObjectFactory> NewPeer() const;

    // A new connection with its login prompt off and the provider of the type.
    static std::unique_ptr<TConnection> NewConnection(const std::string& typeName);
    // The catalogue of the connection's provider, given the connection.
    static std::unique_ptr<TDBDictionary> NewDictionary(TConnection& connection);
    static std::unique_ptr<TSqlExecutor> NewSqlExecutor(TConnection& connection);
    static std::unique_ptr<TDBLogon> NewDBLogon(const std::string& typeName);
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
    std::unique_ptr<TDBLogon> Logon;
    std::unique_ptr<TDBDictionary> Dictionary;
    std::unique_ptr<TSqlExecutor> SqlExecutor;
};

} // namespace tarnwick
