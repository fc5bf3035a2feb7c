#pragma once
// Table creation from a source's structure, without the dialog: the source
// description's inferred field types become database types, the member names
// become clean column names, and the builder of the database type creates the
// table through the SQL executor.
#include "dbschema/TableCreator.h"
#include "dbschema/TableInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TConnection;
class TTableStruct;
class TUniSqlExecutor;

// Source field types to database types.
class TTableCreateHelper {
public:
    std::string TableName;
    std::vector<std::string> MappedFields;   // name=database type
    std::vector<std::string> FieldNames;     // names without types

    // sourceList: "name=ftX" lines; logged before and after mapping.
    void MapTypes(const std::vector<std::string>& sourceList, const std::string& dbType);
};

class TDestTableCreator {
public:
    // The connection is not owned; the builder is the one of the database type.
    TDestTableCreator(TConnection& connection, const std::string& dbType);
    ~TDestTableCreator();

    TTableCreator& Builder() { return *Creator; }
    TTableCreateHelper& CreateHelper() { return Helper; }

    // The definition the dialog would show: every source field as a cleaned,
    // distinct column name with its mapped type (the builder's default type
    // when the source has no types). A field named "" becomes "Field_<i>".
    TTableInfo BuildTableInfo(const TTableStruct& source, const std::string& schema, const std::string& tableName);
    // Builds the definition and creates the table; true when it was created.
    // The created table's name is GetTableName.
    bool CreateTable(const TTableStruct& source, const std::string& schema, const std::string& tableName);
    const std::string& GetTableName() const { return CreatedTable; }

private:
    std::unique_ptr<TUniSqlExecutor> Executor;
    std::unique_ptr<TTableCreator> Creator;
    TTableCreateHelper Helper;
    std::string DBType;
    std::string CreatedTable;
};

} // namespace tarnwick
