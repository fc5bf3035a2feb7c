/*
 * Keeps the column lists, types and date formats that describe one side of a conversion, and fills
 * them from sample rows or from the database. The three sample readers share one date parser,
 * which is chosen by the database type and made on first use. Each reader takes destination field
 * i as sample column i and checks that column before reading it. The database-backed subclass
 * reads in two steps: ReadColumns talks to the database and touches no description, then
 * SetColumns copies the result in. Clear runs in the constructor, so a new description starts with
 * load type "Replace".
 */
#include "dbschema/TableStruct.h"

#include "dbschema/DBDictionary.h"
#include "dbschema/TypeInference.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "valueparse/DateFormatParser.h"

#include <strings.h>

namespace tarnwick {

TTableStruct::TTableStruct() { Clear(); }

TTableStruct::~TTableStruct() = default;

void TTableStruct::SetDBType(const std::string& type)
{
    // An unchanged type keeps the cached parser. Any other type drops it so that the next
    // DateParser call builds the parser for the new type.
    if (type == dbType_)
        return;
    dbType_ = type;
    dateParser_.reset();
}

TDateFormatParser& TTableStruct::DateParser()
{
    if (!dateParser_) {
        // The text is lower-cased first, so "PostgreSQL" or "POSTGRES" selects the PostgreSQL
        // parser too.
        if (LowerAscii(dbType_).find("postgres") != std::string::npos)
            dateParser_ = std::make_unique<TPostgresDateFormatParser>();
        else
            dateParser_ = std::make_unique<TDateFormatParser>();
    }
    return *dateParser_;
}

int TTableStruct::DestFieldIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < DestFieldNames.size(); ++i) {
        // The names are compared without regard to ASCII case and the first match wins. A name
        // that is not found gives -1.
        if (strcasecmp(DestFieldNames[i].c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TTableStruct::ReadSourceSample(const TSampleRows& rows)
{
    if (rows.empty())
        return;   // nothing to detect from: "auto detect" stays
    // Set through the list, which marks each change, after the pass over it.
    std::vector<TNameValueList::Entry> detected;
    for (const auto& [name, format] : DateFormats) {
        // Only fields whose format reads "auto detect" in any case are detected. Formats set by
        // hand stay as they are.
        if (LowerAscii(format) != "auto detect")
            continue;
        const int index = DestFieldIndex(name);
        if (index < 0)
            continue;   // a format kept for a field this load does not write
        CheckSampleColumn("TTableStruct.ReadSourceSample", name, static_cast<std::size_t>(index), rows);
        detected.emplace_back(name, DateParser().DetectColumnFormat(rows, static_cast<std::size_t>(index)));
    }
    for (auto& [name, format] : detected)
        DateFormats.SetValue(name, std::move(format));
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows)
{
    // Earlier results are dropped first, so a field from a previous sample cannot keep a stale
    // format or numeric mark, even when the new sample is empty.
    DateFormats.Clear();
    NumericFields.clear();
    if (rows.empty())
        return;
    for (std::size_t i = 0; i < DestFieldNames.size(); ++i) {
        const std::string& name = DestFieldNames[i];
        CheckSampleColumn("TTableStruct.ReadSourceSampleForToFile", name, i, rows);
        const std::string raw = DateParser().DetectColumnFormatRaw(rows, i);
        // A column is either a date column or a numeric one. The date test runs first, so a column
        // that reads as dates is never listed as numeric.
        if (IsRealDateFormat(raw))
            DateFormats.SetValue(name, DateParser().ToTargetFormat(raw));
        else if (IsNumericColumn(rows, i))
            NumericFields.push_back(name);
    }
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows)
{
    FieldTypes.clear();
    // Every field starts as ftString, so that GetFieldTypeNames still finds a type for each field
    // when the sample is empty.
    for (const std::string& name : DestFieldNames)
        FieldTypes[name] = ftString;
    if (rows.empty())
        return;
    for (std::size_t i = 0; i < DestFieldNames.size(); ++i) {
        CheckSampleColumn("TTableStruct.ReadSourceSampleForFieldTypes", DestFieldNames[i], i, rows);
        FieldTypes[DestFieldNames[i]] = InferColumnType(rows, i, DateParser());
    }
}

void TTableStruct::Clear()
{
    Schema.clear();
    TableName.clear();
    LoadType = "Replace";
    UpdateKey.clear();
    DestFieldNames.clear();
    AllFields.clear();
    FieldDBTypes.Clear();
    FieldTypes.clear();
    DateFormats.Clear();
    NullValues.Clear();
    NumericFields.clear();
}

std::vector<std::string> TTableStruct::GetFieldTypeNames() const
{
    std::vector<std::string> lines;
    lines.reserve(DestFieldNames.size());
    for (const std::string& name : DestFieldNames) {
        const auto found = FieldTypes.find(name);
        // Every destination field must have an entry. A field added to DestFieldNames after the
        // types were read makes this throw, while GetFieldTypeNames otherwise yields lines such as
        // "Amount=ftFloat".
        if (found == FieldTypes.end())
            throw Exception("TTableStruct.GetFieldTypeNames: no field type for " + name);
        lines.push_back(name + "=" + FieldTypeName(found->second));
    }
    return lines;
}

bool TTableStruct::IsDateTimeField(const std::string& name) const
{
    const auto found = FieldTypes.find(name);
    return found != FieldTypes.end() && IsDateTimeFieldType(found->second);
}

void TTableStruct::CheckSampleColumn(const char* operation, const std::string& name, std::size_t index,
                                     const TSampleRows& rows)
{
    // Only the first row's width counts. With 3 columns, index 3 fails and index 2 passes, even if
    // some later row is shorter.
    const std::size_t columnCount = rows.empty() ? 0 : rows.front().size();
    if (index >= columnCount)
        throw Exception(std::string(operation) + ", FieldName: " + name + " FieldIndex: " + std::to_string(index)
                        + " > " + " Source Column Count: " + std::to_string(columnCount) + " - 1");
}

void TDBTableStruct::SetFactory(TDBSchemaSource* factory)
{
    factory_ = factory;
    // A null factory clears the pointer but leaves the current database type and parser in place.
    if (factory_)
        SetDBType(factory_->GetDBType());
}

void TDBTableStruct::FillStruct()
{
    if (!factory_)
        throw Exception("TDBTableStruct.FillStruct: no database factory");
    // Schema and TableName must already be set, because they name the table that is read.
    SetColumns(ReadColumns(factory_->GetDictionary(), DBType(), Schema, TableName));
}

TTableColumns TDBTableStruct::ReadColumns(TDBDictionary& dictionary, const std::string& dbType,
                                          const std::string& schema, const std::string& table)
{
    TLogger& log = TLog::Global();
    log.Info("TDBTableStruct.FillStruct, DBType: " + dbType);
    // The database types come from the dictionary's catalogue. Names and field types come from
    // running the empty select, so they follow the order of the result set.
    TTableColumns columns{schema, table, dictionary.GetDBFieldTypes(schema, table), {}, {}};
    log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + schema + "." + table);
    const std::string sql = dictionary.GetEmptySelectSql(schema, table);
    // The connection is checked only after the select text has been built, and before the select
    // is run.
    if (!dictionary.Connection())
        throw Exception("TDBTableStruct.FillStruct: no connection");
    const TResult result = dictionary.Connection()->Execute(sql);
    for (int i = 0; i < result.FieldCount(); ++i) {
        const std::string name = result.FieldName(i);
        columns.Names.push_back(name);
        // A name that comes twice is listed twice in Names but has one entry in Types, where the
        // later field's type wins.
        columns.Types[name] = result.FieldType(i);
    }
    log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
    return columns;
}

void TDBTableStruct::SetColumns(const TTableColumns& columns)
{
    // Only the column lists are replaced. Date formats, null texts, the load type and the update
    // key stay as they were.
    FieldDBTypes = columns.DBTypes;
    AllFields = columns.Names;
    DestFieldNames = columns.Names;
    FieldTypes = columns.Types;
}

} // namespace tarnwick
