#include "dbschema/TableInfo.h"

#include <strings.h>

#include <cstdlib>

namespace tarnwick {

bool TTableInfo::FlagValue(const std::string& text)
{
    // The boolean texts: "True"/"False" in any case, or a whole number (non-zero is true).
    if (strcasecmp(text.c_str(), "true") == 0)
        return true;
    if (text.empty() || strcasecmp(text.c_str(), "false") == 0)
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value != 0;
}

void TTableInfo::AddIndexColumn(const std::string& index, const std::string& column)
{
    const std::string columns = IndexColumns.Value(index);
    IndexColumns.SetValue(index, columns.empty() ? column : columns + "," + column);
}

} // namespace tarnwick
