#pragma once
// Column types inferred from sample rows of a source: text unless every sampled
// value is a date, an integer or a number; long texts make a memo. The table
// description calls InferColumnType for each column of a JSON source; the sample column tests
// serve its other sample readers too.
#include "platform/FieldType.h"
#include "platform/SampleRows.h"
#include "valueparse/DateFormatParser.h"

#include <string>
#include <vector>

namespace tarnwick {

// Each test looks only at values that are neither empty nor "N/A" (any case) and
// is false when there is none, or when the column lies beyond the first row's last.
// Every value reads as a number with a decimal point (or, under a locale with a
// decimal comma, with that comma); thousands separators do not count.
bool IsNumericColumn(const TSampleRows& rows, std::size_t column);
// Every value is a whole number within 32 bits.
bool IsIntegerColumn(const TSampleRows& rows, std::size_t column);
// Every value reads as a number, or as a whole number within 64 bits.
bool IsFloatColumn(const TSampleRows& rows, std::size_t column);
// Some value, empty ones included, has 256 or more characters.
bool IsMemoColumn(const TSampleRows& rows, std::size_t column);

// Whether a detector format name found for a column makes it a date column:
// not "Cannot Detect", no spreadsheet number, not "yyyymm" nor "yymmdd".
bool IsRealDateFormat(const std::string& rawFormat);

// The type of sample column `column`: ftMemo, ftTimeStamp (dates with fractions
// of a second), ftDateTime, ftInteger, ftFloat or ftString. A column is a date
// column only when every sampled value is a date in one format. The caller has
// checked that the sample has the column (TTableStruct's sample readers do).
TFieldType InferColumnType(const TSampleRows& rows, std::size_t column, TDateFormatParser& parser);

} // namespace tarnwick
