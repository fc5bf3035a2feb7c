/*
 * Generic dialect behaviour: names are left unquoted, parameters are written as ":" plus the name,
 * and row limits are not added. The operations a dialect must supply itself (the upsert statement
 * and whether dates need a conversion) throw an Exception naming ClassName().
 */
#include "dbschema/DBHelper.h"

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace tarnwick {

std::string TDBHelper::EscapeText(const std::string& text) const
{
    std::string escaped;
    // Example: O'Brien becomes O''Brien; the two extra bytes cover up to two doubled quotes
    // without regrowth.
    escaped.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '\'')
            escaped.push_back('\'');
        escaped.push_back(c);
    }
    return escaped;
}

std::string TDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                    const std::vector<std::string>& valueExprs,
                                    const std::vector<std::string>& fieldNames, const std::string& key) const
{
    (void)schema;
    (void)table;
    (void)valueExprs;
    (void)fieldNames;
    (void)key;
    throw Exception("Class: " + ClassName() + " Should implement GetUpsertSql");
}

std::string TDBHelper::GetParamExpr(const std::string& param, const std::string& dbType) const
{
    (void)dbType;
    return ":" + param;
}

std::string TDBHelper::GetLobParamExpr(const std::string& param, const std::string& dbType) const
{
    (void)dbType;
    return ":" + param;
}

bool TDBHelper::NeedStringToDate() const
{
    throw Exception("Class: " + ClassName() + " Should implement NeedStringToDate");
}

std::string TDBHelper::GetStringToDateFunction(TFieldType fieldType) const
{
    (void)fieldType;
    // NeedStringToDate throws in the base, so the empty result is reached only in a dialect that
    // overrides it to return false.
    if (NeedStringToDate())
        throw Exception("Class: " + ClassName() + " Should implement GetStringToDateFunction");
    return {};
}

std::string TDBHelper::AddRowLimit(const std::string& statement, int rows) const
{
    (void)rows;
    return statement;
}

std::string TDBHelper::GetQualifiedName(const std::string& schema, const std::string& table) const
{
    const std::string trimmedSchema = TrimText(schema);
    const std::string quotedTable = QuoteTableName(TrimText(table));
    // Example with the generic QuoteName: schema " public " and table " t " give "public.t", and a
    // blank schema gives "t".
    return trimmedSchema.empty() ? quotedTable : QuoteName(trimmedSchema) + "." + quotedTable;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const
{
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            joined += ",";
        joined += QuoteName(names[i]);
    }
    return joined;
}

} // namespace tarnwick
