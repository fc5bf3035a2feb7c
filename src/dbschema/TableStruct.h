#pragma once
// The working description of the columns a conversion reads or writes: names
// in order, field types, database types, date formats, null texts and, for a
// destination, schema, table, load type and update key. Field index i refers to
// DestFieldNames[i] everywhere.
#include "dbschema/NameValueList.h"
#include "platform/FieldType.h"
#include "platform/SampleRows.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TDBDictionary;
class TDateFormatParser;

class TTableStruct {
public:
    TTableStruct();
    virtual ~TTableStruct();
    TTableStruct(const TTableStruct&) = delete;
    TTableStruct& operator=(const TTableStruct&) = delete;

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
    // A new type also brings its own date parser.
    void SetDBType(const std::string& type);
    // The date parser of the database type (the PostgreSQL one for a type
    // containing "postgres", else the plain one); made on first use.
    TDateFormatParser& DateParser();

    // Schema and table empty, load type "Replace", every list emptied.
    void Clear();
    void SetDestFieldNames(const std::vector<std::string>& names) { DestFieldNames = names; }
    // "name=ftX" per destination field; fails when a field has no type.
    std::vector<std::string> GetFieldTypeNames() const;
    bool IsDateTimeField(const std::string& name) const;

    // Sample readers; rows hold texts in source column order, column j being
    // destination field j. Each fails when the sample lacks a field's column.
    // Fields whose date format is "auto detect" get the format their column shows.
    void ReadSourceSample(const TSampleRows& rows);
    // For the SQL script writer: date formats of date columns, numeric fields.
    void ReadSourceSampleForToFile(const TSampleRows& rows);
    // For a JSON source: every field's type from its column (ftString without rows).
    void ReadSourceSampleForFieldTypes(const TSampleRows& rows);

protected:
    // The column index of a destination field for a sample reader; fails with
    // "<operation>, FieldName: <name> FieldIndex: <i> >  Source Column Count: <n> - 1"
    // when the sample has no such column.
    static void CheckSampleColumn(const char* operation, const std::string& name, std::size_t index,
                                  const TSampleRows& rows);

private:
    int DestFieldIndex(const std::string& name) const;

    std::string dbType_;
    std::unique_ptr<TDateFormatParser> dateParser_;
};

// What a destination description needs of its session's database objects; the
// database object factory implements it.
class TDBSchemaSource {
public:
    virtual ~TDBSchemaSource() = default;
    virtual std::string GetDBType() const = 0;
    virtual TDBDictionary& GetDictionary() = 0;
};

// A table's columns as the database describes them.
struct TTableColumns {
    std::string Schema;
    std::string TableName;
    TNameValueList DBTypes;
    std::vector<std::string> Names;   // in table order
    std::map<std::string, TFieldType> Types;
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
    // FillStruct's reads alone: they touch no description, so they may run on
    // another thread than the description's.
    static TTableColumns ReadColumns(TDBDictionary& dictionary, const std::string& dbType, const std::string& schema,
                                     const std::string& table);
    // The columns read, as FillStruct leaves them.
    void SetColumns(const TTableColumns& columns);

private:
    TDBSchemaSource* factory_ = nullptr;
};

} // namespace tarnwick
