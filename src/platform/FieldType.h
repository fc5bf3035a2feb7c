#pragma once
// The field types of the database access layer. Their names appear in logs and,
// lower-cased without "ft", select a column type in the type map.
#include <string>

namespace tarnwick {

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
    ftWideString, ftLargeint, ftOraBlob, ftOraClob, ftTimeStamp, ftWideMemo, ftShortint,
    ftTimeStampOffset
};

// "ftString" and so on.
std::string FieldTypeName(TFieldType type);
// The inverse of FieldTypeName, compared without regard to case, with or
// without the "ft" prefix; ftUnknown when no name matches.
TFieldType FieldTypeFromName(const std::string& name);

bool IsDateTimeFieldType(TFieldType type);   // ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset
bool IsNumericFieldType(TFieldType type);    // integers, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint
bool IsBlobFieldType(TFieldType type);       // ftVarBytes, ftBlob, ftGraphic, ftOraBlob
bool IsMemoFieldType(TFieldType type);       // ftMemo, ftFmtMemo, ftOraClob, ftWideMemo

} // namespace tarnwick
