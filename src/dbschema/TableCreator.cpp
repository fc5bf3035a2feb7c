/*
 * Turns a TTableInfo into CREATE TABLE and CREATE INDEX text for a dialect chosen by a subclass,
 * and checks or cleans table and field names. NewTableCreator builds the PostgreSQL subclass and
 * runs Init. After SetTableInfo, BuildSql writes CreateSql_ and ColumnNames_, one cut and
 * deduplicated name per source column. BuildIndexSqls then writes IndexSqls_, mapping source
 * columns to those final names. CreateTable runs the statements and GetSql shows them, while
 * FieldInfo_ holds the column being built so the subclass's GetDefaultClause can read it.
 */
#include "dbschema/TableCreator.h"

#include "connection/SqlExecutor.h"
#include "dbschema/FieldTypeNameMap.h"
#include "dbschema/PostgresTableCreator.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace tarnwick {
namespace {

// CleanName deletes these quote and bracket strings and kRemovedChars outright; CheckName reports
// kRemovedChars and kReplacedByUnderscore as forbidden.
const char* const kRemovedQuotes[] = {"\"", "[", "]"};
const char* const kRemovedChars[] = {"(", ")", "'", "#", "$"};
// The strings first, so that "<br/>" is found before its "/" is replaced.
const char* const kReplacedByUnderscore[] = {"<br/>", "<br>", " ", "\t", "|", "/", ".", ",", ";", ":", "-", "+"};
const char* const kFullWidthBrackets[] = {"\xEF\xBC\x88", "\xEF\xBC\x89"};   // （ ）

std::string RemoveAll(std::string text, const char* part) { return ReplaceAllText(std::move(text), part, ""); }

// True only for a non-empty name of lower-case letters, digits and underscores that does not start
// with a digit; QuoteIfNeeded leaves such names bare.
bool IsPlainIdentifier(const std::string& name)
{
    if (name.empty() || !(std::islower(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
}

int CharacterCount(const std::string& text)
{
    // Counts code points by counting the bytes that are not UTF-8 continuation bytes (10xxxxxx); é
    // is two bytes but counts as one.
    return static_cast<int>(std::count_if(text.begin(), text.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    // Compares only the last tail.size() bytes ignoring case, so IX_ORDERS ends with orders.
    return text.size() >= tail.size() && strcasecmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

} // namespace

void CheckStorableText(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        throw Exception("A text holds a NUL character, which the database cannot store");
}

std::string QuotedTextLiteral(const TDBHelper& helper, const std::string& text)
{
    CheckStorableText(text);
    // Only the PostgreSQL helper, recognised by ClassName, takes the E'' path, and only for a text
    // holding a backslash. For example a\b'c becomes E'a\\b''c'.
    if (helper.ClassName() == "TPostgresDBHelper" && text.find('\\') != std::string::npos) {
        std::string out = "E'";
        out.reserve(text.size() + 4);
        for (const char c : text) {
            if (c == '\\' || c == '\'')
                out.push_back(c);
            out.push_back(c);
        }
        return out + "'";
    }
    return "'" + helper.EscapeText(text) + "'";
}

// Cuts at the lead byte that would start code point count+1, so a multi-byte character is never
// split. With count 2, héllo gives hé, which is three bytes; a text of count or fewer code points
// comes back whole.
std::string CutCharacters(const std::string& text, int count)
{
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

std::string ApplyDottedPathRule(const std::string& name)
{
    std::vector<std::string> segments;
    std::size_t from = 0;
    // Splits on dots, then walks adjacent segment pairs while editing result, which holds the path
    // as changed so far; each find locates the first occurrence in that text.
    for (std::size_t at = name.find('.'); at != std::string::npos; at = name.find('.', from)) {
        segments.push_back(name.substr(from, at - from));
        from = at + 1;
    }
    segments.push_back(name.substr(from));
    std::string result = name;
    for (std::size_t k = 0; k + 1 < segments.size(); ++k) {
        const std::string& segment = segments[k];
        const std::string& next = segments[k + 1];
        if (segment == next + "s") {
            // A plural container is dropped: items.item.price becomes item.price.
            const std::size_t at = result.find(segment + ".");
            if (at != std::string::npos)
                result = result.substr(at + segment.size() + 1);
            continue;
        }
        const std::size_t dash = segment.find('-');
        // A segment with a dash whose part after the dash begins the next segment keeps only the
        // part before the dash.
        if (dash != std::string::npos && next.rfind(segment.substr(dash + 1), 0) == 0) {
            const std::size_t at = result.find(segment);
            if (at != std::string::npos)
                result.replace(at, segment.size(), segment.substr(0, dash));
        }
    }
    return result;
}

TTableCreator::~TTableCreator() = default;

void TTableCreator::Init(const std::string& defaultFieldTypeSetting)
{
    // The order matters. InitTypeList sets DefaultType_ before TypeModes_ copies it, so TypeModes_
    // keeps the dialect default (varchar(255) and text on PostgreSQL) even when the setting then
    // replaces DefaultType_. The helper must exist before GetClobTypeName is called.
    InitTypeList();
    InitNoKeyTypeList();
    Helper_ = CreateHelper();
    TypeModes_ = {LowerAscii(DefaultType_), LowerAscii(Helper_->GetClobTypeName())};
    if (!defaultFieldTypeSetting.empty())
        DefaultType_ = defaultFieldTypeSetting;
}

std::string TTableCreator::GetQualifiedTableName() const
{
    if (!TableInfo)
        throw Exception("TTableCreator: no table definition");
    return Helper_->GetQualifiedName(TableInfo->Schema, TableInfo->TableName);
}

// The dotted-path rule runs before dots become underscores because it needs the dots, and the cut
// comes before NormalizeName. For example, " Order (Net).Total " without the rule gives
// Order_Net_Total, and order_net_total on PostgreSQL.
std::string TTableCreator::CleanName(std::string name, bool dottedPath, int maxLength) const
{
    name = TrimText(name);
    for (const char* q : kRemovedQuotes)
        name = RemoveAll(std::move(name), q);
    for (const char* c : kRemovedChars)
        name = RemoveAll(std::move(name), c);
    if (dottedPath)
        name = ApplyDottedPathRule(name);
    for (const char* r : kReplacedByUnderscore)
        name = ReplaceAllText(std::move(name), r, "_");
    for (const char* b : kFullWidthBrackets)
        name = ReplaceAllText(std::move(name), b, "_");
    return NormalizeName(CutCharacters(name, maxLength));
}

std::string TTableCreator::NormalizeTableName(const std::string& name) const
{
    return CleanName(name, false, GetMaxTableNameLength());
}

std::string TTableCreator::NormalizeFieldName(const std::string& name) const
{
    return CleanName(name, true, GetMaxFieldNameLength());
}

std::string TTableCreator::CheckName(const char* what, const std::string& name, int maxLength) const
{
    // A name that is too long gets only the length message. Otherwise each forbidden string found
    // is listed with a trailing space, in list order, so a<br/>b reports both <br/> and /.
    if (CharacterCount(name) > maxLength)
        return std::string(what) + " length can not > " + std::to_string(maxLength) + ".";
    std::string offending;
    for (const char* c : kRemovedChars) {
        if (name.find(c) != std::string::npos)
            offending += std::string(c) + " ";
    }
    for (const char* r : kReplacedByUnderscore) {
        if (name.find(r) != std::string::npos)
            offending += std::string(r) + " ";
    }
    if (offending.empty())
        return {};
    return std::string(what) + " can not contain char" + " \" " + offending + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const
{
    return CheckName("Table Name", name, GetMaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) const
{
    return CheckName("Field Name", name, GetMaxFieldNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) const
{
    return CheckName("Index Name", name, GetMaxFieldNameLength());
}

std::string TTableCreator::QuoteIfNeeded(const std::string& name) const
{
    // pk_orders stays bare, while pk_Orders goes through the helper's QuoteName.
    return IsPlainIdentifier(name) ? name : Helper_->QuoteName(name);
}

void TTableCreator::BuildSql()
{
    if (!TableInfo)
        throw Exception("TTableCreator.BuildSql: no table definition");
    const TTableInfo& info = *TableInfo;
    const int maxField = GetMaxFieldNameLength();

    // NOT NULL for primary-key columns, the only column of a unique index, and
    // the columns the definition marks.
    std::set<std::string> notNull;
    for (const std::string& column : info.Columns) {
        if (info.IsPrimaryKey(column) || info.IsNotNull(column))
            notNull.insert(column);
    }
    // IndexColumns holds each index's columns as one comma-joined string, so a single-column
    // unique index contributes its column and a composite one contributes nothing.
    for (const auto& [index, columns] : info.IndexColumns) {
        if (info.IndexKinds.Value(index) == "UNIQUE" && columns.find(',') == std::string::npos)
            notNull.insert(columns);
    }

    ColumnNames_.clear();
    CreateSql_ = "create table " + GetQualifiedTableName() + " (" + "\r\n";
    std::string keys;
    for (const std::string& source : info.Columns) {
        std::string name = CutCharacters(source, maxField);
        // Cut names can collide, so a repeat gets _2, _3 and so on. When the name is already at
        // the limit, the base is first cut to maxField - 2: a repeated 63-character name becomes
        // its first 61 characters plus _2.
        if (std::find(ColumnNames_.begin(), ColumnNames_.end(), name) != ColumnNames_.end()) {
            const std::string base = CharacterCount(name) >= maxField ? CutCharacters(name, maxField - 2) : name;
            for (int n = 2;; ++n) {
                name = base + "_" + std::to_string(n);
                if (std::find(ColumnNames_.begin(), ColumnNames_.end(), name) == ColumnNames_.end())
                    break;
            }
        }
        ColumnNames_.push_back(name);
        // Reset for every column, because GetDefaultClause reads the current column through
        // FieldInfo().
        FieldInfo_ = TFieldInfo{};
        FieldInfo_.FieldName = name;
        // Type, key, default and NOT NULL are looked up by the source name, which keys the
        // definition, not by the cut name.
        FieldInfo_.FieldType = TrimText(info.ColumnTypes.Value(source));
        if (FieldInfo_.FieldType.empty())
            FieldInfo_.FieldType = DefaultType_;
        FieldInfo_.PrimaryKey = info.IsPrimaryKey(source);
        FieldInfo_.AutoInc = info.IsAutoInc(source);
        FieldInfo_.NotNull = notNull.count(source) > 0;
        FieldInfo_.DefaultValue = TrimText(info.DefaultValues.Value(source));

        CreateSql_ += Helper_->QuoteName(name) + " " + MapFieldType(FieldInfo_.FieldType);
        if (!FieldInfo_.DefaultValue.empty())
            CreateSql_ += GetDefaultClause();
        if (FieldInfo_.NotNull)
            CreateSql_ += " not null ";
        if (FieldInfo_.AutoInc)
            CreateSql_ += GetAutoIncClause();
        CreateSql_ += ",\r\n";
        if (FieldInfo_.PrimaryKey)
            keys += Helper_->QuoteName(name) + ",";
    }
    // The constraint name is pk_ plus the table name without spaces and with dashes as
    // underscores, cut to the field-name limit. Order Lines gives pk_OrderLines, which is quoted
    // because of its capitals.
    if (!keys.empty()) {
        keys.pop_back();
        std::string table = RemoveAll(TrimText(info.TableName), " ");
        table = ReplaceAllText(std::move(table), "-", "_");
        const std::string constraint = CutCharacters("pk_" + table, maxField);
        CreateSql_ += "CONSTRAINT " + QuoteIfNeeded(constraint) + " PRIMARY KEY(" + keys + ")";
    } else {
        // Without a key, the text ends in a comma and a line break; trimming the line break leaves
        // the comma last, so it can be removed.
        CreateSql_ = TrimText(CreateSql_);
        if (!CreateSql_.empty() && CreateSql_.back() == ',')
            CreateSql_.pop_back();
    }
    CreateSql_ += "\r\n)" + GetTableSuffix();
    // This call must follow the column loop, which fills ColumnNames_ in step with info.Columns
    // for the index statements to look up.
    BuildIndexSqls(info.Columns);
}

void TTableCreator::BuildIndexSqls(const std::vector<std::string>& sourceColumns)
{
    const TTableInfo& info = *TableInfo;
    const int maxField = GetMaxFieldNameLength();
    const std::string table = TrimText(info.TableName);
    IndexSqls_.clear();
    std::vector<std::string> usedNames;
    for (const auto& [index, columnList] : info.IndexColumns) {
        std::vector<std::string> columns;
        std::size_t from = 0;
        for (std::size_t at = columnList.find(','); ; at = columnList.find(',', from)) {
            columns.push_back(columnList.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos)
                break;
            from = at + 1;
        }
        // An index that touches any primary-key column gets no statement.
        if (std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return info.IsPrimaryKey(c); }))
            continue;
        std::string name = index;
        // On PostgreSQL, where IndexNameHasTableName is false, the table name is appended unless
        // the name already ends with it, ignoring case: ix_date on orders becomes ix_date_orders.
        if (!IndexNameHasTableName() && !EndsWithNoCase(name, table))
            name += "_" + table;
        name = RemoveAll(std::move(name), " ");
        name = ReplaceAllText(CutCharacters(name, maxField), ".", "_");
        // A repeated name loses its last three characters and takes the first free suffix from _0
        // upward, so a second ix_date_orders becomes ix_date_ord_0.
        if (name.size() > 3 && std::find(usedNames.begin(), usedNames.end(), name) != usedNames.end()) {
            const std::string base = name.substr(0, name.size() - 3);
            for (int n = 0; std::find(usedNames.begin(), usedNames.end(), name) != usedNames.end(); ++n)
                name = base + "_" + std::to_string(n);
        }
        usedNames.push_back(name);
        std::string quoted;
        for (const std::string& column : columns) {
            // The column as the statement names it (cut or numbered above).
            const auto found = std::find(sourceColumns.begin(), sourceColumns.end(), column);
            const std::string actual =
                found == sourceColumns.end() ? column : ColumnNames_[static_cast<std::size_t>(found - sourceColumns.begin())];
            quoted += (quoted.empty() ? "" : ",") + Helper_->QuoteName(actual);
        }
        IndexSqls_.push_back("create " + std::string(info.IndexKinds.Value(index) == "UNIQUE" ? "unique " : "")
                             + "index " + QuoteIfNeeded(name) + " on " + GetQualifiedTableName() + " (" + quoted + ")");
    }
}

bool TTableCreator::CreateTable()
{
    if (!SqlExecutor)
        throw Exception("TTableCreator.CreateTable: no SQL executor");
    // Index statements run only after the table statement returns true, and their results are not
    // checked; AfterCreate also runs after a false result.
    BeforeCreate();
    BuildSql();
    const bool created = SqlExecutor->Execute(CreateSql_);
    if (created) {
        for (const std::string& sql : IndexSqls_)
            SqlExecutor->Execute(sql);
    }
    AfterCreate();
    return created;
}

std::string TTableCreator::GetSql() const
{
    // Before any BuildSql call both parts are empty, so only a line break comes back.
    std::string text = CreateSql_ + "\r\n";
    for (const std::string& sql : IndexSqls_)
        text += sql + "\r\n";
    return text;
}

std::unique_ptr<TTableCreator> NewTableCreator(const std::string& dbType)
{
    // Matches by substring after lower-casing, so PostgreSQL and postgres both select the builder,
    // and any other type gives null.
    if (LowerAscii(dbType).find("postgres") == std::string::npos)
        return nullptr;
    auto creator = std::make_unique<TPostgresTableCreator>();
    creator->Init(DefaultFieldType());
    return creator;
}

} // namespace tarnwick
