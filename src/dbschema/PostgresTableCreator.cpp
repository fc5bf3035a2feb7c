/*
 * Supplies the PostgreSQL parts of TTableCreator: the dialect helper, default clauses, the type
 * lists and lower-cased names.
 */
#include "dbschema/PostgresTableCreator.h"

#include "dbschema/PostgresDBHelper.h"
#include "platform/TextUtil.h"

namespace tarnwick {

std::unique_ptr<TDBHelper> TPostgresTableCreator::CreateHelper() const { return std::make_unique<TPostgresDBHelper>(); }

std::string TPostgresTableCreator::GetDefaultClause() const
{
    const std::string type = LowerAscii(FieldInfo().FieldType);
    // Any type containing timestamp, or exactly date, ignores the given default and gets now();
    // every other column gets its default as an escaped literal through QuotedTextLiteral.
    if (type.find("timestamp") != std::string::npos || type == "date")
        return " DEFAULT now() ";
    return " DEFAULT " + QuotedTextLiteral(Helper(), FieldInfo().DefaultValue) + " ";
}

void TPostgresTableCreator::InitTypeList()
{
    TypeNames_ = {"smallint", "integer",      "bigint", "decimal",          "numeric", "real",    "double precision",
                  "serial",   "bigserial",    "varchar(255)", "char(255)",  "text",    "timestamp", "interval",
                  "date",     "time",         "boolean", "bit(n)",          "bit varying(n)", "bytea", "xml",
                  "point",    "line",         "lseg",    "box",             "path",    "polygon", "circle",
                  "cidr",     "inet",         "macaddr"};
    // Init copies this value into TypeModes_ before the DefaultFieldType setting may replace it.
    DefaultType_ = "varchar(255)";
}

void TPostgresTableCreator::InitNoKeyTypeList() { NoKeyTypes_ = {"text", "bytea", "bit varying(n)"}; }

// Unquoted PostgreSQL identifiers fold to lower case, so a cleaned name is lowered to match.
std::string TPostgresTableCreator::NormalizeName(const std::string& name) const { return LowerAscii(name); }

} // namespace tarnwick
