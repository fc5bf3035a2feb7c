/*
 * Tests InferColumnType and the IsIntegerColumn, IsFloatColumn, IsNumericColumn and IsMemoColumn
 * predicates, each given sample rows and a column index. It also tests TFieldTypeNameMap, which
 * maps field types to a selected database's type names, and the process-wide default field type
 * kept in config.ini.
 */
#include "dbschema/FieldTypeNameMap.h"
#include "dbschema/TypeInference.h"

#include "LocaleGuard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(TypeInference, ColumnTypesFromSamples)
{
    TPostgresDateFormatParser parser;
    const std::string longText(300, 'x');
    // Empty and "N/A" cells leave a column's type open; "2021-05-06" beside dd/mm/yyyy dates makes
    // column 7 a string.
    const TSampleRows rows = {
        {"12", "1.5", "12", "1", "2021-05-06 10:20:30.123", "2021-05-06", "4294967296", "13/04/2021", "20210506"},
        {"7", "2", "abc", longText, "2021-05-06 10:20:31.5", "2021-05-07", "-1", "03/04/2021", "12"},
        {"N/A", "", "", "3", "", "N/A", "", "2021-05-06", ""},
    };
    // Column 6 holds only whole numbers ("4294967296" and "-1"), yet it is expected as ftFloat.
    // "20210506" with "12" stays ftInteger.
    const TFieldType expected[] = {ftInteger, ftFloat, ftString, ftMemo, ftTimeStamp, ftDateTime, ftFloat, ftString, ftInteger};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(FieldTypeName(InferColumnType(rows, i, parser)), FieldTypeName(expected[i])) << "column " << i;
}

TEST(TypeInference, ColumnTestsNeedATestedValue)
{
    // Columns holding only empty or "N/A" cells pass no test, and neither does an index beyond the
    // row width.
    const TSampleRows rows = {{"", "N/A"}, {"", "n/a"}};
    EXPECT_FALSE(IsIntegerColumn(rows, 0));
    EXPECT_FALSE(IsFloatColumn(rows, 1));
    EXPECT_FALSE(IsNumericColumn(rows, 1));
    EXPECT_FALSE(IsIntegerColumn(rows, 5));
    EXPECT_FALSE(IsMemoColumn({}, 0));
    // The memo limit lies between 255 and 256 characters.
    EXPECT_TRUE(IsMemoColumn({{std::string(256, 'x')}}, 0));
    EXPECT_FALSE(IsMemoColumn({{std::string(255, 'x')}}, 0));
    EXPECT_FALSE(IsMemoColumn({{std::string(200, 'x') + std::string(50, 'y')}}, 0));
    // Characters, not bytes: 255 two-byte characters are no memo.
    std::string umlauts;
    for (int i = 0; i < 255; ++i)
        umlauts += "ä";
    EXPECT_FALSE(IsMemoColumn({{umlauts}}, 0));
    // Under the "C" locale, a comma is no decimal mark for a numeric column.
    EXPECT_FALSE(IsNumericColumn({{"1,234"}}, 0));
    EXPECT_TRUE(IsFloatColumn({{"1e5"}, {"-.5"}}, 0));
    EXPECT_FALSE(IsFloatColumn({{"nan"}}, 0));
}

TEST(TypeInference, DecimalCommaCountsUnderALocaleThatUsesIt)
{
    TARNWICK_USE_LOCALE(locale, "de_DE.UTF-8");
    EXPECT_TRUE(IsFloatColumn({{"1,5"}, {"2.5"}}, 0));
}

TEST(FieldTypeNameMap, PostgresTypes)
{
    // The constructor takes the default field type; an empty one replaces nothing.
    TFieldTypeNameMap map("");
    EXPECT_EQ(map.MapType(ftString), "");   // nothing selected yet
    // The database name is normalised, so "PostgreSQL" selects "postgres".
    map.SelectDatabase("PostgreSQL");
    EXPECT_EQ(map.SelectedDatabase(), "postgres");
    // Several types have no entry of their own and fall back to "varchar(255)".
    const std::pair<TFieldType, const char*> rows[] = {
        {ftString, "varchar(255)"}, {ftMemo, "text"},      {ftDateTime, "timestamp"}, {ftTimeStamp, "timestamp"},
        {ftInteger, "integer"},     {ftFloat, "numeric"},  {ftLargeint, "bigint"},    {ftBoolean, "boolean"},
        {ftBytes, "bit(127)"},      {ftBlob, "bytea"},     {ftDate, "date"},          {ftTime, "time"},
        {ftWideString, "varchar(255)"}, {ftSmallint, "varchar(255)"}, {ftCurrency, "varchar(255)"},
        {ftWideMemo, "varchar(255)"}};
    for (const auto& [type, text] : rows)
        EXPECT_EQ(map.MapType(type), text) << FieldTypeName(type);
    // An unknown ft name falls back to "varchar(255)", and a name that is already a database type
    // passes through unchanged.
    EXPECT_EQ(map.MapType("ftNoSuchType"), "varchar(255)");
    EXPECT_EQ(map.MapType("integer"), "integer");
    map.SelectDatabase("Oracle");
    // The integer type maps to "" once "Oracle" is selected.
    EXPECT_EQ(map.MapType(ftInteger), "");
}

TEST(FieldTypeNameMap, DefaultFieldTypeReplacesTextColumnsOnly)
{
    TFieldTypeNameMap map("text");
    map.SelectDatabase("Postgres");
    EXPECT_EQ(map.MapType(ftString), "text");
    EXPECT_EQ(map.MapType(ftInteger), "integer");
    EXPECT_EQ(map.MapType(ftDateTime), "timestamp");
}

TEST(FieldTypeNameMap, DefaultFieldTypeLivesInConfigIni)
{
    test::TempDir dir;
    const std::string ini = dir.path() + "/config.ini";
    // A missing file yields an empty default.
    EXPECT_EQ(ReadDefaultFieldType(ini), "");   // no file
    WriteDefaultFieldType(ini, "text");
    EXPECT_NE(test::readFile(ini).find("[DBImport]"), std::string::npos);
    EXPECT_NE(test::readFile(ini).find("DefaultFieldType=text"), std::string::npos);
    // Loading sets the process-wide default, which a map built without an argument then uses. The
    // final SetDefaultFieldType("") clears it so later tests see no default.
    LoadDefaultFieldType(ini);
    EXPECT_EQ(DefaultFieldType(), "text");
    TFieldTypeNameMap map;
    map.SelectDatabase("postgres");
    EXPECT_EQ(map.MapType(ftString), "text");
    SetDefaultFieldType("");
}

} // namespace
} // namespace tarnwick
