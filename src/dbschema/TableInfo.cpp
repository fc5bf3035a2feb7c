/*
 * Reads stored flag texts back as booleans and grows each index's column list as one comma-joined
 * text.
 */
#include "dbschema/TableInfo.h"

#include "connection/BoolText.h"

namespace tarnwick {

bool TTableInfo::FlagValue(const std::string& text) { return StrToBoolDef(text, false); }

void TTableInfo::AddIndexColumn(const std::string& index, const std::string& column)
{
    const std::string columns = IndexColumns.Value(index);
    // The first column is stored bare and later ones follow a comma: adding "a", then "b" gives
    // "a,b".
    IndexColumns.SetValue(index, columns.empty() ? column : columns + "," + column);
}

} // namespace tarnwick
