/*
 * Checks that TTableStruct keeps its destination field names in the order given and reports each
 * field's type in that same order. It tests how Clear resets the struct and how column types are
 * inferred from sample rows. It also checks that every sample reader refuses a sample with fewer
 * columns than fields, and that "auto detect" date formats are replaced from the sample while
 * fixed formats stay.
 */
#include "dbschema/TableStruct.h"
#include "platform/Exception.h"
#include "valueparse/DateFormatParser.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(TableStruct, ClearAndFieldTypeNames)
{
    TTableStruct table;
    // A new struct starts with LoadType "Replace".
    EXPECT_EQ(table.LoadType, "Replace");
    table.Schema = "s";
    // "b" is given before "a", so the expected names at 20 show that output follows this list and
    // not the map's key order.
    table.SetDestFieldNames({"b", "a"});
    table.FieldTypes["b"] = ftInteger;
    EXPECT_THROW(table.GetFieldTypeNames(), Exception);   // "a" has no type
    // Once every destination field has an entry, GetFieldTypeNames stops throwing and gives
    // "name=type" pairs.
    table.FieldTypes["a"] = ftTimeStamp;
    EXPECT_EQ(table.GetFieldTypeNames(), (std::vector<std::string>{"b=ftInteger", "a=ftTimeStamp"}));
    EXPECT_TRUE(table.IsDateTimeField("a"));
    EXPECT_FALSE(table.IsDateTimeField("b"));
    // Clear empties the schema, the names and the types together.
    table.Clear();
    EXPECT_TRUE(table.Schema.empty());
    EXPECT_TRUE(table.DestFieldNames.empty());
    EXPECT_TRUE(table.FieldTypes.empty());
}

TEST(TableStruct, FieldTypesFromSampleColumns)
{
    TTableStruct table;
    table.SetDBType("Postgres");
    table.SetDestFieldNames({"int", "float", "text", "memo", "stamp", "date", "empty"});
    // One 300-character value is enough to make the "memo" column ftMemo, though its other values
    // are short.
    const std::string longText(300, 'x');
    // The "int" column still comes out ftInteger despite "N/A", while one "abc" makes "text"
    // ftString. "1.5" makes "float" ftFloat, fractional seconds make ftTimeStamp, a date alone
    // makes ftDateTime, and an all-empty column becomes ftString.
    const TSampleRows rows = {
        {"12", "1.5", "12", longText, "2021-05-06 10:20:30.123", "2021-05-06", ""},
        {"7", "2", "abc", "5", "2021-05-07 11:00:00.500", "2021-05-07", ""},
        {"N/A", "", "3", "6", "2021-05-08 12:00:00.250", "2021-05-08", ""},
    };
    table.ReadSourceSampleForFieldTypes(rows);
    EXPECT_EQ(table.GetFieldTypeNames(),
              (std::vector<std::string>{"int=ftInteger", "float=ftFloat", "text=ftString", "memo=ftMemo",
                                        "stamp=ftTimeStamp", "date=ftDateTime", "empty=ftString"}));

    // With an empty sample, every field falls back to ftString.
    table.ReadSourceSampleForFieldTypes({});
    for (const auto& [name, type] : table.FieldTypes)
        EXPECT_EQ(type, ftString) << name;
}

TEST(TableStruct, SampleReadersRefuseASampleWithTooFewColumns)
{
    TTableStruct table;
    table.SetDestFieldNames({"a", "b", "c"});
    table.DateFormats.SetValue("c", "Auto Detect");
    // Field "c" is at index 2, but each row has only 2 columns.
    const TSampleRows rows = {{"1", "2"}};
    const std::pair<void (TTableStruct::*)(const TSampleRows&), const char*> readers[] = {
        {&TTableStruct::ReadSourceSample, "TTableStruct.ReadSourceSample"},
        {&TTableStruct::ReadSourceSampleForToFile, "TTableStruct.ReadSourceSampleForToFile"},
        {&TTableStruct::ReadSourceSampleForFieldTypes, "TTableStruct.ReadSourceSampleForFieldTypes"},
    };
    for (const auto& [reader, operation] : readers) {
        // The format is set again before each reader, so every reader starts from the same
        // auto-detect entry.
        table.DateFormats.SetValue("c", "Auto Detect");
        try {
            (table.*reader)(rows);
            FAIL() << operation;
        } catch (const Exception& e) {
            // The rule is index ≤ column count − 1. Here 2 > 2 − 1, so the reader throws, and its
            // name leads the message.
            EXPECT_EQ(e.message(), std::string(operation) + ", FieldName: c FieldIndex: 2 >  Source Column Count: 2 - 1");
        }
    }
}

TEST(TableStruct, DateFormatsAndNumericFieldsFromTheSample)
{
    TTableStruct table;
    table.SetDBType("Postgres");
    table.SetDestFieldNames({"when", "qty", "name", "fixed"});
    // The key is set as "WHEN" but read as "when" at 82, so field names match regardless of case.
    // The lower-case "auto detect" still asks for detection.
    table.DateFormats.SetValue("WHEN", "auto detect");
    table.DateFormats.SetValue("fixed", "yyyy-mm-dd");
    // "31/12/2021" cannot be read month-first, which leaves a day-first format for the detector.
    const TSampleRows rows = {{"06/05/2021", "12", "x", "2021-01-01"}, {"31/12/2021", "7.5", "y", "2021-01-02"}};

    table.ReadSourceSample(rows);
    const std::string detected = table.DateFormats.Value("when");
    EXPECT_EQ(detected, table.DateParser().DetectColumnFormat(rows, 0));
    EXPECT_NE(detected, "auto detect");
    // The raw detector must find a format here rather than report "Cannot Detect".
    EXPECT_NE(table.DateParser().DetectColumnFormatRaw(rows, 0), "Cannot Detect");
    EXPECT_EQ(table.DateFormats.Value("fixed"), "yyyy-mm-dd");   // only "auto detect" entries change

    // The to-file reader keeps the detected format and lists "qty" as the only numeric field,
    // since "12" and "7.5" are both numbers.
    table.ReadSourceSampleForToFile(rows);
    EXPECT_EQ(table.DateFormats.Names(), (std::vector<std::string>{"when", "fixed"}));
    EXPECT_EQ(table.DateFormats.Value("when"), detected);
    EXPECT_EQ(table.NumericFields, std::vector<std::string>{"qty"});
}

} // namespace
} // namespace tarnwick
