#pragma once
// The working description of the columns a conversion reads or writes: names
// in order, field types, database types, date formats, null texts and, for a
// destination, schema, table, load type and update key. Field index i refers to
// DestFieldNames[i] everywhere.
#include "connection/FieldType.h"
#include "dbschema/NameValueList.h"

#include <map>
#include <string>
#include <vector>

namespace tarnwick {

class TConnection;
class TDBDictionary;

// Sample rows: each a list of texts in source column order.
using TSampleRows = std::vector<std::vector<std::string>>;

class TTableStruct {
public:
    TTableStruct() { Clear(); }
    virtual ~TTableStruct() = default;

    std::string Schema;
    std::string TableName;
    std::string LoadType;
    std::string UpdateKey;
    std::vector<std::string> DestFieldNames;
    std::vector<std::string> AllFields;
    TNameValueList FieldDBTypes;
    std::map<std::string, TFieldType> FieldTypes;
    TNameValueList DateFormats;
    TNameValueList NullValues;
    std::vector<std::string> NumericFields;

    const std::string& DBType() const { return dbType_; }
    void SetDBType(const std::string& type);

    // Schema and table empty, load type "Replace", every list emptied.
    void Clear();
    void SetDestFieldNames(const std::vector<std::string>& names) { DestFieldNames = names; }
    // "name=ftX" per destination field; fails when a field has no type.
    std::vector<std::string> GetFieldTypeNames() const;
    bool IsDateTimeField(const std::string& name) const;

protected:
    // The column index of a destination field for a sample reader; fails with
    // "<operation>, FieldName: <name> FieldIndex: <i> >  Source Column Count: <n> - 1"
    // when the sample has no such column.
    static void CheckSampleColumn(const char* operation, const std::string& name, std::size_t index,
                                  const TSampleRows& rows);

private:
    std::string dbType_;
};

// What a destination description needs of its session's database objects; the
// database object factory implements it.
class TDBSchemaSource {
public:
    virtual ~TDBSchemaSource() = default;
    virtual std::string GetDBType() const = 0;
    virtual TDBDictionary& GetDictionary() = 0;
};

// A destination description filled from the database.
class TDBTableStruct : public TTableStruct {
public:
    // Stores the factory (not owned) and takes its database type.
    void SetFactory(TDBSchemaSource* factory);
    TDBSchemaSource* Factory() const { return factory_; }

    // Reads the table's database types, then its columns in table order with the
    // field types the access layer reports. Database errors reach the caller.
    void FillStruct();

private:
    void FetchFieldNamesAndTypes(TDBDictionary& dictionary);
    TDBSchemaSource* factory_ = nullptr;
};

} // namespace tarnwick
