/*
 * Keeps the settings of a table destination: the schema and table options, plus a per-field list
 * with date formats and null texts, all saved to and read from one INI section. Describing the
 * table, on load or from columns read elsewhere, clears and refills a TDBTableStruct and then
 * respells the destination fields as the table's columns. FollowSourceColumns can set the
 * destination fields from the source's column names. PrepareDataWriter hands the description to
 * the SQL file writer when a script file is set, and otherwise to the database writer.
 * CreateWriters clears the current writer, so PrepareDataWriter must run again after a factory
 * change.
 */
#include "dbwrite/TableDestOptions.h"

#include "dbschema/DBDictionary.h"
#include "dbwrite/ColumnAutoMap.h"
#include "dbwrite/PostgresWriter.h"
#include "dbwrite/SqlWriter.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

namespace tarnwick {
namespace {

const char* const kParseError = "TTableDestOptions.LoadFromFile, Parse Fields Error.";

// Always gives at least one piece, and adjacent separators give empty pieces: "a**b" splits into
// "a", "", "b", and an empty text gives one empty piece.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

char FieldSeparator(const std::string& text)
{
    // One separator is chosen for the whole text: '*' if it occurs anywhere, else ',' and then
    // '#', so "a,b#c" uses ','.
    if (text.find('*') != std::string::npos)
        return '*';
    for (const char c : {',', '#', '*'}) {
        if (text.find(c) != std::string::npos)
            return c;
    }
    return '*';
}

} // namespace

std::string BuildDestFieldsText(const std::vector<std::string>& fields, const TNameValueList& dbTypes,
                                const TNameValueList& dateFormats, const TNameValueList& nullValues)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += "|";
        const std::string& name = fields[i];
        // Each entry has four pieces: name, database type, date format and null text.
        // ParseDestFieldsText ignores the second piece when reading it back.
        text += name + "*" + dbTypes.Value(name) + "*" + dateFormats.Value(name) + "*" + nullValues.Value(name);
    }
    return text;
}

std::vector<TDestItemInfo> ParseDestFieldsText(const std::string& text)
{
    std::vector<TDestItemInfo> items;
    const std::string trimmed = TrimText(text);
    if (trimmed.empty())
        return items;
    const char separator = FieldSeparator(trimmed);
    for (const std::string& entry : SplitAt(trimmed, '|')) {
        const std::vector<std::string> pieces = SplitAt(TrimText(entry), separator);
        // An entry with fewer than three pieces fails the whole text, and no items are returned.
        if (pieces.size() < 3)
            throw Exception(kParseError);
        TDestItemInfo item;
        item.Name = pieces[0];
        // Three pieces carry no date format, so "id*x*NULL" gives null text "NULL". With four or
        // more pieces, the third is the date format and the fourth the null text, and any later
        // pieces are dropped.
        if (pieces.size() == 3) {
            item.NullText = pieces[2];
        } else {
            item.DateFormat = pieces[2];
            item.NullText = pieces[3];
        }
        items.push_back(std::move(item));
    }
    return items;
}

TTableDestOptions::TTableDestOptions()
    : SchemaOptions_(std::make_unique<TDestSchemaOptions>()),
      TableOptions_(std::make_unique<TDestTableOptions>()),
      TableStruct_(std::make_unique<TDBTableStruct>())
{
    // Without a factory the database writer is a Postgres one; SetFactory replaces it.
    CreateWriters();
}

TTableDestOptions::~TTableDestOptions() = default;

void TTableDestOptions::SetFactory(TDBSchemaSource* factory)
{
    Factory = factory;
    TableStruct_->SetFactory(factory);
    CreateWriters();
    // The dictionary's default schema fills only an empty schema, and the table options always
    // mirror the schema options' schema.
    if (factory && SchemaOptions_->Schema.empty())
        SchemaOptions_->Schema = factory->GetDictionary().GetDefaultSchema();
    TableOptions_->Schema = SchemaOptions_->Schema;
}

void TTableDestOptions::CreateWriters()
{
    CurrentWriter = nullptr;
    // The database writer is replaced on each call, while the SQL file writer is made once and
    // kept.
    DBWriter_ = NewDBWriter(Factory ? Factory->GetDBType() : "Postgres");
    if (Factory)
        DBWriter_->SetConnection(Factory->GetDictionary().Connection());
    if (!SqlFileWriter_)
        SqlFileWriter_ = std::make_unique<TSqlWriter>();
}

void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) const
{
    SchemaOptions_->SaveToFile(fileName, section);
    TableOptions_->SaveToFile(fileName, section);
    TMyIniFile ini(fileName);
    ini.WriteString(section, "DestFields",
                    BuildDestFieldsText(DestFields, TableStruct_->FieldDBTypes, DateFormats, NullValues));
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section)
{
    SchemaOptions_->LoadFromFile(fileName, section);
    TableOptions_->LoadFromFile(fileName, section);
    TableOptions_->Schema = SchemaOptions_->Schema;
    const std::string fullName = std::filesystem::absolute(fileName).string();
    const TMyIniFile ini(fullName);
    std::string text = ini.ReadString(section, "DestFields", "");
    if (text.empty())
        text = ini.ReadString(section, "Fields", "");
    // Parsed before ClearDestItems, so a text that fails to parse leaves the current items in
    // place. The "Fields" key is read when "DestFields" is empty or missing.
    const std::vector<TDestItemInfo> items = ParseDestFieldsText(text);
    ClearDestItems();
    for (const TDestItemInfo& item : items)
        AddDestItemFromFile(item);
}

bool TTableDestOptions::Equals(const TDataConvertModel& other) const
{
    const auto* o = dynamic_cast<const TTableDestOptions*>(&other);
    return o && SchemaOptions_->Schema == o->SchemaOptions_->Schema && TableOptions_->Equals(*o->TableOptions_)
           && TDestOptions::Equals(other);
}

void TTableDestOptions::AfterLoad()
{
    DescribeWith([this] { TableStruct_->FillStruct(); });
}

std::function<TTableColumns(TDBDictionary&)> TTableDestOptions::ColumnsRead() const
{
    const std::string table = TrimText(TableOptions_->TableName);
    // No table name gives an empty function. Otherwise the reader captures the type, schema and
    // name by value, so later option changes do not alter what it reads.
    if (table.empty())
        return nullptr;
    return [dbType = TableStruct_->DBType(), schema = TrimText(SchemaOptions_->Schema), table](TDBDictionary& dictionary) {
        return TDBTableStruct::ReadColumns(dictionary, dbType, schema, table);
    };
}

bool TTableDestOptions::Describe(const TTableColumns& columns)
{
    // Columns read for another table or schema, for instance before the name changed, are refused
    // and leave the description as it was.
    if (columns.TableName != TrimText(TableOptions_->TableName) || columns.Schema != TrimText(SchemaOptions_->Schema))
        return false;
    DescribeWith([&] { TableStruct_->SetColumns(columns); });
    return true;
}

bool TTableDestOptions::Described() const
{
    const std::string table = TrimText(TableOptions_->TableName);
    // With no table name the schema is not compared.
    return TableStruct_->TableName == table && (table.empty() || TableStruct_->Schema == TrimText(SchemaOptions_->Schema));
}

void TTableDestOptions::DescribeWith(const std::function<void()>& fill)
{
    // Cleared first, so an empty table name leaves an empty description.
    TableStruct_->Clear();
    const std::string table = TrimText(TableOptions_->TableName);
    if (table.empty())
        return;
    TableStruct_->Schema = TrimText(SchemaOptions_->Schema);
    TableStruct_->TableName = table;
    TableStruct_->LoadType = EffectiveLoadType(TableOptions_->LoadType);
    TableStruct_->UpdateKey = TableOptions_->UpdateKey;
    // fill runs after the name, load type and update key are set, and ApplyDestFields runs after
    // fill because it needs the table's columns.
    fill();
    if (!DestFields.empty())
        ApplyDestFields();
}

// The destination fields as the table spells them: the exact column name, or
// the one column that differs only in case.
void TTableDestOptions::ApplyDestFields()
{
    const std::vector<std::string>& columns = TableStruct_->AllFields;
    std::vector<std::string> names;
    for (const std::string& field : DestFields) {
        std::string name = field;
        // An exact column name is kept. Otherwise the field takes the spelling of a column that
        // equals it ignoring case, but only when exactly one column does: with columns "id" and
        // "Id", a field "ID" stays "ID".
        if (std::find(columns.begin(), columns.end(), field) == columns.end()) {
            int matches = 0;
            for (const std::string& column : columns) {
                if (strcasecmp(column.c_str(), field.c_str()) == 0) {
                    name = column;
                    ++matches;
                }
            }
            if (matches != 1)
                name = field;
        }
        names.push_back(name);
    }
    TableStruct_->DestFieldNames = names;
    TableStruct_->DateFormats.Clear();
    TableStruct_->NullValues.Clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Formats and null texts are looked up by the field as the user wrote it and stored under
        // the table's spelling; empty ones are not stored.
        const std::string format = DateFormats.Value(DestFields[i]);
        if (!format.empty())
            TableStruct_->DateFormats.SetValue(names[i], format);
        const std::string nullText = NullValues.Value(DestFields[i]);
        if (!nullText.empty())
            TableStruct_->NullValues.SetValue(names[i], nullText);
    }
}

std::vector<int> TTableDestOptions::FollowSourceColumns(const std::vector<std::string>& sourceNames, bool keepFields)
{
    // Acts only when no destination fields are set and the table's columns are known; otherwise
    // nothing changes and an empty list is returned.
    if (!DestFields.empty() || TableStruct_->AllFields.empty())
        return {};
    const std::vector<std::string> fields = keepFields ? TableStruct_->DestFieldNames : TableStruct_->AllFields;
    const TColumnMatch match = MatchColumnsByName(sourceNames, fields);
    const std::string line = match.ByName
        ? "Columns mapped by name: each source column goes to the table column of its name (" +
              std::to_string(sourceNames.size()) + " of " + std::to_string(fields.size()) + " table columns)"
        : std::string("Columns mapped by position: no source column has the name of a table column");
    TLog::Global().Info(line);
    TLog::GetLogger("cmdline").Info(line);
    if (!match.ByName) {
        // Positional mapping: with fewer source columns than table columns, the destination fields
        // become the first table columns, one per source column.
        if (!keepFields && sourceNames.size() < fields.size())
            SetDestFieldNames({fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(sourceNames.size())});
        return {};
    }
    std::string unmatched;
    for (std::size_t i = 0; i < sourceNames.size(); ++i) {
        // A column without a name is one that this file of a set lacks: it has no values.
        if (match.TableColumn[i] < 0 && !TrimText(sourceNames[i]).empty())
            unmatched += (unmatched.empty() ? "\"" : ", \"") + sourceNames[i] + "\"";
    }
    if (!unmatched.empty())
        throw Exception("No column of table " + GetDestName() + " has the name of the source columns " + unmatched +
                        ": add them to the table or map the fields of the session");
    if (keepFields) {
        // With the fields kept, the result gives, for each field, the source column feeding it or
        // -1 for none, and the field list stays as it was.
        std::vector<int> sourceOf(fields.size(), -1);
        for (std::size_t i = 0; i < sourceNames.size(); ++i) {
            if (match.TableColumn[i] >= 0)
                sourceOf[static_cast<std::size_t>(match.TableColumn[i])] = static_cast<int>(i);
        }
        return sourceOf;
    }
    // Otherwise the fields become the matched table columns in source order, and the result gives
    // each one's source column. Say the match maps a to 0, an unnamed column to -1 and c to 2 for
    // table columns a, b, c: the fields are then a, c and the result is {0, 2}.
    std::vector<std::string> names;
    std::vector<int> sourceOf;
    for (std::size_t i = 0; i < sourceNames.size(); ++i) {
        if (match.TableColumn[i] < 0)
            continue;
        names.push_back(fields[static_cast<std::size_t>(match.TableColumn[i])]);
        sourceOf.push_back(static_cast<int>(i));
    }
    SetDestFieldNames(std::move(names));
    // An empty result means every source column matched, so field k is fed by source column k.
    return sourceOf.size() == sourceNames.size() ? std::vector<int>() : sourceOf;
}

void TTableDestOptions::SetDestFieldNames(std::vector<std::string> names)
{
    TableStruct_->DestFieldNames = std::move(names);
    // The writers take their copy of the field list from the description.
    PrepareDataWriter();
}

void TTableDestOptions::PrepareDataWriter()
{
    // A script file name takes precedence over the database. Either writer gets the description,
    // which stays owned here.
    if (!TableOptions_->SqlFile.empty()) {
        SqlFileWriter_->SetFileName(TableOptions_->SqlFile);
        SqlFileWriter_->SetEncoding(TableOptions_->SqlFileEncoding);
        SqlFileWriter_->SetTableStruct(TableStruct_.get());
        CurrentWriter = SqlFileWriter_.get();
        return;
    }
    DBWriter_->SetTableStruct(TableStruct_.get());
    CurrentWriter = DBWriter_.get();
}

bool TTableDestOptions::NeedWriteData() const { return TableOptions_->LoadType != "Struct Only"; }

std::string TTableDestOptions::GetDestName() const { return TrimText(TableOptions_->TableName); }

std::string TTableDestOptions::GetDestDesc() const
{
    const std::string database = Factory ? Factory->GetDictionary().GetDatabaseName() : std::string();
    const std::string schema = TrimText(SchemaOptions_->Schema);
    // Without a factory the database part is empty, giving "DB: , Table: s.t".
    return "DB: " + database + ", Table: " + (schema.empty() ? "" : schema + ".") + GetDestName();
}

void TTableDestOptions::AddAllFields()
{
    for (const std::string& name : TableStruct_->AllFields)
        AddDestItem({name, "auto detect", "", false});
}

std::string TTableDestOptions::GetDescription() const
{
    std::string text = TDestOptions::GetDescription() + "\r\n" + "Dest Field Type:" + "\r\n";
    for (const std::string& name : TableStruct_->DestFieldNames) {
        const auto found = TableStruct_->FieldTypes.find(name);
        text += name + "=" + FieldTypeName(found == TableStruct_->FieldTypes.end() ? ftUnknown : found->second)
                + "\r\n";
    }
    text += "Dest All Field DB Type:\r\n";
    for (const std::string& line : TableStruct_->FieldDBTypes.Lines())
        text += line + "\r\n";
    return text;
}

std::unique_ptr<TTableDestOptions> NewTableDestOptions(TDBSchemaSource* factory)
{
    auto options = std::make_unique<TTableDestOptions>();
    options->SetFactory(factory);
    return options;
}

T1ItemDestSetOptions::T1ItemDestSetOptions(std::unique_ptr<TDestOptions> destOptions)
    : DestOptions(std::move(destOptions))
{
}

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const
{
    DestOptions->SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section)
{
    DestOptions->LoadFromFile(fileName, section);
    // Loading is followed by AfterLoad, so the description is refreshed from the database right
    // after the settings are read.
    DestOptions->AfterLoad();
}

bool T1ItemDestSetOptions::Equals(const TDataConvertModel& other) const
{
    const auto* o = dynamic_cast<const T1ItemDestSetOptions*>(&other);
    return o && DestOptions->Equals(*o->DestOptions);
}

std::string T1ItemDestSetOptions::GetDestDesc(int index) const
{
    (void)index;
    // The set holds one destination, so every index gives its description.
    return DestOptions->GetDestDesc();
}

} // namespace tarnwick
