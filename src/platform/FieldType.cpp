/*
 * Maps each TFieldType to its spelled name and back through one name table indexed by enumerator
 * value, and sorts field types into date-time, numeric, blob and memo groups.
 */
#include "platform/FieldType.h"

#include <array>
#include <strings.h>

namespace tarnwick {
namespace {

// Kept in enumerator order: both lookups rely on the entry at index i naming the enumerator whose
// value is i.
constexpr std::array<const char*, 27> kNames = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftWideString", "ftLargeint",
    "ftOraBlob", "ftOraClob", "ftTimeStamp", "ftWideMemo", "ftShortint", "ftTimeStampOffset"};

} // namespace

std::string FieldTypeName(TFieldType type)
{
    const auto index = static_cast<std::size_t>(type);
    // A value outside the table, such as one cast from a larger integer, gives "ftUnknown".
    return index < kNames.size() ? kNames[index] : kNames[0];
}

TFieldType FieldTypeFromName(const std::string& name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // Adding 2 to kNames[i] skips "ft", so "integer", "Integer" and "FTINTEGER" all give
        // ftInteger.
        if (strcasecmp(name.c_str(), kNames[i]) == 0 || strcasecmp(name.c_str(), kNames[i] + 2) == 0)
            return static_cast<TFieldType>(i);
    }
    return ftUnknown;
}

bool IsDateTimeFieldType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset;
}

bool IsNumericFieldType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftBCD ||
           t == ftAutoInc || t == ftLargeint || t == ftShortint;
}

bool IsBlobFieldType(TFieldType t)
{
    return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob;
}

bool IsMemoFieldType(TFieldType t) { return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftWideMemo; }

} // namespace tarnwick
