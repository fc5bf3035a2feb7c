// Statement texts, parameter names, literals and the slot template, without a server.
#include "dbwrite/SqlCreator.h"

#include "connection/CopyLoader.h"
#include "platform/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tarnwick {
namespace {

class SqlCreatorTest : public ::testing::Test {
protected:
    void Use(const std::vector<std::string>& fields, std::map<std::string, TFieldType> types,
             const std::string& loadType = "Append", const std::string& key = "")
    {
        table.SetDBType("Postgres");
        table.Schema = "public";
        table.TableName = "orders";
        table.DestFieldNames = fields;
        table.FieldTypes = std::move(types);
        table.LoadType = loadType;
        table.UpdateKey = key;
        creator.SetTableStruct(&table);
        creator.PrepareSql();
    }
    TTableStruct table;
    TSqlCreator creator;
};

TEST(SqlCreatorNames, ParamNames)
{
    EXPECT_EQ(MakeParamName("order id"), "p_order_id_0");
    EXPECT_EQ(MakeParamName("order/id"), "p_order_0");
    EXPECT_EQ(MakeParamName(std::string(40, 'a')), "p_" + std::string(26, 'a') + "_0");
    EXPECT_EQ(MakeParamName("a,b=c;\xE6\x97\xA5"), "p_a_b_c___0");   // nothing that could end a placeholder stays
    EXPECT_EQ(NextUniqueName("p_a_b_0", 30, 4), "p_a_b_0_001");
    EXPECT_EQ(NextUniqueName("p_a_b_0_001", 30, 4), "p_a_b_0_001_001");
    const std::string full = "p_" + std::string(26, 'x') + "_0";
    EXPECT_EQ(NextUniqueName(full, 30, 4), full.substr(0, 26) + "_001");
    EXPECT_EQ(NextUniqueName(full.substr(0, 26) + "_001", 30, 4), full.substr(0, 26) + "_002");
}

TEST_F(SqlCreatorTest, DuplicateParamNamesAreNumbered)
{
    Use({"order id", "order-id", "order/id"}, {});
    EXPECT_EQ(creator.ParamNames(), (std::vector<std::string>{"p_order_id_0", "p_order_id_0_001", "p_order_0"}));
}

TEST_F(SqlCreatorTest, StatementTexts)
{
    Use({"id", "name", "qty"}, {{"id", ftInteger}, {"name", ftString}, {"qty", ftInteger}}, "Update", "id");
    EXPECT_EQ(creator.GetInsertSql(),
              "insert into \"public\".\"orders\" (\"id\",\"name\",\"qty\") \r\n  values (:p_id_0,:p_name_0,:p_qty_0) ");
    EXPECT_EQ(creator.GetUpdateSql(),
              "update \"public\".\"orders\" set \"name\"=:p_name_0,\"qty\"=:p_qty_0\r\nwhere \"id\"=:p_id_0 ");
    EXPECT_EQ(creator.GetTruncateSql(), "truncate table \"public\".\"orders\"");
    EXPECT_EQ(creator.GetDeleteSql(), "delete from \"public\".\"orders\"");
    for (const char* key : {"id", "name", "qty"}) {
        table.UpdateKey = key;
        const std::string upsert = creator.GetUpsertSql();
        const std::string set = upsert.substr(upsert.find(" SET ") + 5, upsert.find(" WHERE ") - upsert.find(" SET ") - 5);
        EXPECT_EQ(set.find(std::string("\"") + key + "\""), std::string::npos) << set;
        EXPECT_NE(set.back(), ',');
    }
}

// The program reads the values of a field with a format itself, so the
// statement converts the one notation it writes them in; the field's format
// text, whatever it holds, is not part of the statement.
TEST_F(SqlCreatorTest, DateExpressions)
{
    table.DateFormats.SetValue("created", "yyyy-mm-dd hh24:mi:ss");
    table.DateFormats.SetValue("odd", "dd/mm/yyyy\\')); drop table x; --");
    table.DateFormats.SetValue("zoned", "yyyy-mm-dd");
    Use({"created", "plain", "odd", "zoned"},
        {{"created", ftDateTime}, {"plain", ftDateTime}, {"odd", ftDateTime}, {"zoned", ftTimeStampOffset}});
    EXPECT_EQ(creator.GetInsertRow(), " (to_timestamp(:p_created_0,'YYYY-MM-DD HH24:MI:SS.US'),:p_plain_0,"
                                      "to_timestamp(:p_odd_0,'YYYY-MM-DD HH24:MI:SS.US'),"
                                      "to_timestamp(:p_zoned_0,'YYYY-MM-DD HH24:MI:SS.USTZH:TZM')) ");
}

// One date rule for the literal, the bound parameter and COPY: a text is the
// date it writes (1 January 1900 too), NULL only when it is no date at all, and
// a record error when the field's format does not read it whole.
TEST_F(SqlCreatorTest, EveryPathReadsADateTheSameWay)
{
    table.DateFormats.SetValue("z", "yyyy-mm-dd");
    table.DateFormats.SetValue("odd", "dd/mm/yyyy\\')); drop table x; --");
    Use({"z", "odd"}, {{"z", ftTimeStampOffset}, {"odd", ftDateTime}});
    const std::optional<std::string> null;
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"1900-01-01", "1900-01-01 00:00:00.000000"}, {"1899-12-31", "1899-12-31 00:00:00.000000"},
        {" 2021-03-04\r\n", "2021-03-04 00:00:00.000000"}, {"", null}, {"N/A", null},
        {"0000-00-00 00:00:00.0", null}};
    for (const auto& [value, stored] : cases) {
        std::string copied;
        EXPECT_EQ(creator.CopyValue(0, value, copied) ? std::optional(copied) : null, stored) << value;
        EXPECT_EQ(creator.ParamValue(0, value), stored) << value;
        EXPECT_EQ(creator.SqlLiteral(0, value), stored ? "'" + *stored + "'" : "null") << value;
    }
    // More than the format holds is not cut to the day the format reads.
    for (const std::string bad : {"2021-03-04T05:06:07+05:30", "2021-03-04 05:06", "04/03/2021", "no date"}) {
        std::string copied;
        EXPECT_THROW(creator.CopyValue(0, bad, copied), Exception) << bad;
        EXPECT_THROW(creator.ParamValue(0, bad), Exception) << bad;
        EXPECT_THROW(creator.SqlLiteral(0, bad), Exception) << bad;
    }
    // A format the program cannot read refuses every value, saying why.
    EXPECT_THAT([&] { creator.SqlLiteral(1, "04/03/2021"); },
                testing::ThrowsMessage<Exception>(testing::HasSubstr("of field odd is not one the program reads")));
}

// A date whose layout begins the text the program writes is checked rather
// than read: every path stores what reading it gives, and refuses what
// reading it refuses, also next to the same text with a blank before it,
// which only the format's expression reads, and a text one short of the
// layout, which the expression reads too.
TEST_F(SqlCreatorTest, ADateInTheWrittenLayoutIsStoredAsRead)
{
    table.DateFormats.SetValue("d", "yyyy-mm-dd hh24:mi:ss");
    table.DateFormats.SetValue("ms", "yyyy-mm-dd hh24:mi:ss.fff");
    Use({"d", "ms"}, {{"d", ftDateTime}, {"ms", ftDateTime}});
    const std::optional<std::string> refused;
    const std::tuple<int, std::string, std::optional<std::string>> cases[] = {
        {0, "2020-08-21 17:39:41", "2020-08-21 17:39:41.000000"},
        {0, "2020-02-29 23:59:59", "2020-02-29 23:59:59.000000"},
        {0, "0001-01-01 00:00:00", "0001-01-01 00:00:00.000000"},
        {1, "2020-08-21 17:39:41.5", refused},
        {1, "2020-08-21 17:39:41.050", "2020-08-21 17:39:41.050000"},
        {0, "2021-02-29 10:00:00", refused}, {0, "2020-08-21 24:00:00", refused},
        {0, "0000-01-01 00:00:00", refused}, {0, "2020-08-21 17:60:00", refused},
        {0, "2020-08-21 17:39:4", "2020-08-21 17:39:04.000000"}, {0, "2020-08-21 17:39:411", refused},
    };
    for (const auto& [field, value, stored] : cases) {
        for (const std::string& text : {value, " " + value}) {
            std::string copied;
            if (!stored) {
                EXPECT_THROW(creator.CopyValue(field, text, copied), Exception) << text;
                EXPECT_THROW(creator.ParamValue(field, text), Exception) << text;
                EXPECT_THROW(creator.SqlLiteral(field, text), Exception) << text;
                continue;
            }
            EXPECT_TRUE(creator.CopyValue(field, text, copied)) << text;
            EXPECT_EQ(copied, *stored) << text;
            EXPECT_EQ(creator.ParamValue(field, text), stored) << text;
            EXPECT_EQ(creator.SqlLiteral(field, text), "'" + *stored + "'") << text;
        }
    }
}

// NUL cannot be stored in a text: COPY refuses the value as the literal does,
// before the row joins a batch.
TEST_F(SqlCreatorTest, ATextWithNulIsRefusedByEveryPath)
{
    // A date field without a format hands its text to the server as it is.
    Use({"s", "memo", "d"}, {{"s", ftString}, {"memo", ftMemo}, {"d", ftDateTime}});
    const std::string value("2021-03-04\0b", 12);
    for (int field = 0; field < 3; ++field) {
        std::string copied;
        EXPECT_THAT([&] { creator.CopyValue(field, value, copied); },
                    testing::ThrowsMessage<Exception>(testing::HasSubstr("NUL character"))) << field;
        EXPECT_THAT([&] { creator.SqlLiteral(field, value); },
                    testing::ThrowsMessage<Exception>(testing::HasSubstr("NUL character"))) << field;
    }
}

TEST_F(SqlCreatorTest, UpdateKeyMustBeADestinationField)
{
    table.SetDBType("Postgres");
    table.TableName = "orders";
    table.DestFieldNames = {"name"};
    table.LoadType = "Upsert";
    table.UpdateKey = "id";
    creator.SetTableStruct(&table);
    EXPECT_THAT([&] { creator.GetWriteSql(); },
                testing::ThrowsMessage<Exception>(testing::HasSubstr("update key \"id\" is not one of the destination")));
}

TEST_F(SqlCreatorTest, Literals)
{
    table.NullValues.SetValue("t", "NULL");
    Use({"n", "t", "b", "u"}, {{"n", ftFloat}, {"t", ftString}, {"b", ftBoolean}, {"u", ftString}});
    struct Case {
        int field;
        std::string value;
        std::string literal;
    };
    const Case cases[] = {
        {0, "(N/A)", "null"},       {0, "N/A", "null"},           {0, "-", "null"},
        {0, "", "null"},            {0, " 7 ", "7"},              {0, "1,234", "1234"},
        {1, "NULL", "null"},        {3, "NULL", "'NULL'"},        {3, "null", "null"},
        {3, "(null)", "'(null)'"},  {3, "it's", "'it''s'"},       {3, "'&x", "'''&x'"},
        {3, "a\\b", "E'a\\\\b'"},   {3, "a\r\nb", "'a\r\nb'"},    {2, "yes", "True"},
        {2, "N", "False"},          {2, "null", "null"},          {2, "", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creator.SqlLiteral(c.field, c.value), c.literal) << c.value;
    for (const char* bad : {"1); drop table x; --", "12abc", "1 2", "(12.5)"})
        EXPECT_THROW(creator.SqlLiteral(0, bad), Exception) << bad;
    EXPECT_THROW(creator.SqlLiteral(2, "maybe"), Exception);
}

TEST_F(SqlCreatorTest, CopyRefusesADateInAnotherNotationThanItsField)
{
    table.DateFormats.SetValue("d", "yyyy-mm-dd");
    Use({"d"}, {{"d", ftDateTime}});
    std::string out;
    ASSERT_TRUE(creator.CopyValue(0, "2021-05-06", out));
    EXPECT_EQ(out.substr(0, 10), "2021-05-06");
    // Readable as dd/mm/yyyy, but not in the field's format: a record error,
    // never the 1900-01-01 fallback.
    EXPECT_THROW(creator.CopyValue(0, "06/05/2021", out), Exception);
    EXPECT_THROW(creator.CopyValue(0, "no date at all", out), Exception);
}

// A field's format is worked out once and kept until the format list changes:
// every change to the list, also a list put in its place, is followed.
TEST_F(SqlCreatorTest, ADateFieldFollowsEveryChangeOfTheFormatList)
{
    table.DateFormats.SetValue("d", "yyyy-mm-dd");
    Use({"d"}, {{"d", ftDateTime}});
    const auto copy = [&](const std::string& value) {
        std::string out;
        try {
            creator.CopyValue(0, value, out);
        } catch (const Exception&) {
            return std::string("refused");
        }
        return out.substr(0, 10);
    };
    EXPECT_EQ(copy("2021-05-06"), "2021-05-06");
    EXPECT_EQ(copy("06.05.2021"), "refused");
    const TNameValueList isoList = table.DateFormats;
    table.DateFormats.SetValue("d", "dd.mm.yyyy");
    EXPECT_EQ(copy("06.05.2021"), "2021-05-06");
    EXPECT_EQ(copy("2021-05-06"), "refused");
    table.DateFormats = isoList;
    EXPECT_EQ(copy("2021-05-06"), "2021-05-06");
    EXPECT_EQ(copy("06.05.2021"), "refused");
    TNameValueList dotList;
    dotList.SetValue("D", "dd.mm.yyyy");
    table.DateFormats = std::move(dotList);
    EXPECT_EQ(copy("06.05.2021"), "2021-05-06");
    // The list moved from holds no format: the first value's notation becomes the field's.
    table.DateFormats = std::move(dotList);
    EXPECT_EQ(copy("2021-05-06"), "2021-05-06");
    EXPECT_EQ(copy("06.05.2021"), "refused");
    table.DateFormats.SetValue("d", "dd.mm.yyyy");
    table.DateFormats.Remove("d");
    EXPECT_EQ(copy("2021-05-06"), "2021-05-06");
    EXPECT_EQ(copy("06.05.2021"), "refused");
    table.DateFormats.Clear();
    EXPECT_EQ(copy("06.05.2021"), "2021-05-06");
    EXPECT_EQ(copy("2021-05-06"), "refused");
}

TEST_F(SqlCreatorTest, AFieldKeepsTheNotationOfItsFirstValue)
{
    Use({"n"}, {{"n", ftFloat}});
    EXPECT_EQ(creator.SqlLiteral(0, "1,5"), "1.5");
    EXPECT_THROW(creator.SqlLiteral(0, "2.5"), Exception);   // would otherwise become 25
    creator.PrepareSql();                                     // a new run detects afresh
    EXPECT_EQ(creator.SqlLiteral(0, "2.5"), "2.5");
}

// A literal, a COPY row and a bound parameter take a number by one rule: the
// whole text is a number in its field's notation, and it is never rounded to
// fit the column; otherwise every path refuses it with the same message.
TEST_F(SqlCreatorTest, EveryPathTakesANumberAlike)
{
    table.FieldDBTypes.SetValue("i", "bigint");
    table.FieldDBTypes.SetValue("n", "numeric(10,2)");
    table.FieldDBTypes.SetValue("f", "double precision");
    struct Case {
        const char* field;
        std::string value;
        std::optional<std::string> number;   // what COPY and a parameter get; empty: NULL
        std::string literalOrError;          // the SQL literal, or the message that refuses the value
    };
    const std::optional<std::string> null;
    const Case cases[] = {
        {"i", "12.50", null, "\"12.50\" would be rounded: the field i (bigint) keeps no decimal places"},
        {"i", "0.1", null, "\"0.1\" would be rounded: the field i (bigint) keeps no decimal places"},
        {"i", "1.5e-7", null, "\"1.5e-7\" would be rounded: the field i (bigint) keeps no decimal places"},
        {"i", "12,5", null, "\"12,5\" would be rounded: the field i (bigint) keeps no decimal places"},
        {"i", "12.0", "12", "12"},
        {"i", "1.5e3", "1500", "1500"},
        {"i", "-0.0", "0", "0"},
        {"i", "1e19", null, "\"1e19\" is out of the range of the field i (bigint)"},
        {"i", "NumberLong(\"42\")", "42", "42"},
        {"n", "1.234", null, "\"1.234\" would be rounded: the field n (numeric(10,2)) keeps 2 decimal places"},
        {"n", "1.230", "1.230", "1.230"},
        {"n", "0,125", null, "\"0,125\" would be rounded: the field n (numeric(10,2)) keeps 2 decimal places"},
        {"n", "1.234,56-", "-1234.56", "-1234.56"},
        {"n", "98,765.43", "98765.43", "98765.43"},
        {"n", "(5)", null, "\"(5)\" is not a number"},
        {"n", "tel (555) 123", null, "\"tel (555) 123\" is not a number"},
        {"n", "'5' apples", null, "\"'5' apples\" is not a number"},
        {"n", "'5'", "5", "5"},
        {"n", "(null)", null, "null"},
        {"f", "-0.0", "-0.0", "'-0.0'"},   // a numeric constant would lose the sign
        {"f", "-1.5e-7", "-1.5e-7", "-1.5e-7"},
    };
    const std::vector<std::string> fields = {"i", "n", "f"};
    for (const Case& c : cases) {
        Use(fields, {{"i", ftLargeint}, {"n", ftBCD}, {"f", ftFloat}});   // each case is a field's first value
        const int i = static_cast<int>(std::find(fields.begin(), fields.end(), c.field) - fields.begin());
        const bool refused = !c.number && c.literalOrError != "null";
        std::string copied;
        const auto copy = [&] { return creator.CopyValue(i, c.value, copied) ? std::optional(copied) : null; };
        if (refused) {
            for (const auto& path : std::vector<std::function<void()>>{[&] { creator.SqlLiteral(i, c.value); }, copy,
                                                                        [&] { creator.ParamValue(i, c.value); }})
                EXPECT_THAT(path, testing::ThrowsMessage<Exception>(testing::Eq(c.literalOrError))) << c.value;
            continue;
        }
        EXPECT_EQ(creator.SqlLiteral(i, c.value), c.literalOrError) << c.value;
        EXPECT_EQ(copy(), c.number) << c.value;
        EXPECT_EQ(creator.ParamValue(i, c.value), c.number) << c.value;
    }
    // Once a field's notation is the point's, a plain decimal is read and its
    // places counted in one pass: the same numbers and refusals.
    for (const Case& c : cases) {
        if (!ReadSimpleDecimal(c.value).Simple)
            continue;
        Use(fields, {{"i", ftLargeint}, {"n", ftBCD}, {"f", ftFloat}});
        const int i = static_cast<int>(std::find(fields.begin(), fields.end(), c.field) - fields.begin());
        std::string copied;
        ASSERT_TRUE(creator.CopyValue(i, "2", copied));
        if (!c.number) {
            EXPECT_THAT([&] { creator.CopyValue(i, c.value, copied); },
                        testing::ThrowsMessage<Exception>(testing::Eq(c.literalOrError))) << c.value;
            continue;
        }
        ASSERT_TRUE(creator.CopyValue(i, c.value, copied)) << c.value;
        EXPECT_EQ(copied, *c.number) << c.value;
    }
}

// One NULL rule for the literal, a COPY row and a bound parameter: in a text
// or binary field only JSON null and the field's null text are NULL; in a
// number, date or yes/no field also every word that can be no value of it.
TEST_F(SqlCreatorTest, EveryPathTakesTheSameWordsForNull)
{
    table.DateFormats.SetValue("d", "yyyy-mm-dd");
    table.NullValues.SetValue("s", "NULL");
    const std::vector<std::string> fields = {"t", "s", "blob", "i", "f", "n", "b", "d"};
    const std::string kNull = "<NULL>";
    const std::string kError = "<error>";
    struct Case {
        std::string value;
        std::vector<std::string> stored;   // per field: COPY's text, NULL or a record error
    };
    const std::string N = kNull;
    const std::string E = kError;
    const Case cases[] = {
        {"null", {N, N, N, N, N, N, N, N}},
        {"NULL", {"NULL", N, "\\x4e554c4c", N, N, N, N, N}},
        {"(null)", {"(null)", "(null)", "\\x286e756c6c29", N, N, N, N, N}},
        {"", {"", "", "\\x", N, N, N, N, N}},
        {" ", {" ", " ", "\\x20", N, N, N, N, N}},
        {"--", {"--", "--", "\\x2d2d", N, N, N, N, N}},
        {"(N/A)", {"(N/A)", "(N/A)", "\\x284e2f4129", N, N, N, N, N}},
        {"na", {"na", "na", "\\x6e61", N, N, N, N, N}},
        {"NaN", {"NaN", "NaN", "\\x4e614e", N, N, N, N, N}},
        {"0000-00-00 00:00:00.0", {"0000-00-00 00:00:00.0", "0000-00-00 00:00:00.0",
                                   "\\x303030302d30302d30302030303a30303a30302e30", E, E, E, E, N}},
        {"maybe", {"maybe", "maybe", "\\x6d61796265", E, E, E, E, E}},
    };
    for (const Case& c : cases) {
        Use(fields, {{"t", ftMemo}, {"s", ftString}, {"blob", ftBlob}, {"i", ftInteger}, {"f", ftFloat},
                     {"n", ftBCD}, {"b", ftBoolean}, {"d", ftDateTime}});
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            const std::string& expected = c.stored[static_cast<std::size_t>(i)];
            const std::string where = "\"" + c.value + "\" into " + fields[static_cast<std::size_t>(i)];
            std::string copied;
            if (expected == kError) {
                EXPECT_THROW(creator.SqlLiteral(i, c.value), Exception) << where;
                EXPECT_THROW(creator.CopyValue(i, c.value, copied), Exception) << where;
                EXPECT_THROW(creator.ParamValue(i, c.value), Exception) << where;
                continue;
            }
            EXPECT_EQ(creator.CopyValue(i, c.value, copied) ? copied : kNull, expected) << where;
            EXPECT_EQ(creator.ParamValue(i, c.value).value_or(kNull), expected) << where;
            EXPECT_EQ(creator.SqlLiteral(i, c.value) == "null", expected == kNull) << where;
        }
    }
}

// A COPY row's field is CopyValue's text in COPY's escapes, or \N for NULL,
// and a value CopyValue refuses is refused with the same message: over texts
// with the characters COPY escapes, numbers in their notations, dates that fit
// their format's fixed layout, that need its expression, and that it refuses.
TEST_F(SqlCreatorTest, ACopyFieldIsTheCopyValueInCopyText)
{
    table.DateFormats.SetValue("d", "yyyy-mm-dd hh24:mi:ss");
    table.DateFormats.SetValue("dz", "yyyy-mm-dd hh24:mi:ss");
    table.DateFormats.SetValue("dd", "dd.mm.yyyy");
    table.NullValues.SetValue("s", "NULL");
    table.FieldDBTypes.SetValue("i", "integer");
    table.FieldDBTypes.SetValue("n", "numeric(12,2)");
    table.FieldDBTypes.SetValue("v", "varchar(10)");
    const std::vector<std::string> fields = {"t", "s", "v", "blob", "i", "n", "f", "b", "d", "dz", "dd", "raw"};
    const std::map<std::string, TFieldType> types = {
        {"t", ftMemo},    {"s", ftString},  {"v", ftString},   {"blob", ftBlob}, {"i", ftInteger},
        {"n", ftBCD},     {"f", ftFloat},   {"b", ftBoolean},  {"d", ftDateTime}, {"dz", ftTimeStampOffset},
        {"dd", ftDate},   {"raw", ftDateTime}};
    const std::string values[] = {
        "plain", "tab\there", "line\nfeed", "cr\rlf\r\n", "back\\slash", "\\N", "ends\\", std::string("nul\0x", 5),
        "null", "NULL", "", " ", "N/A", "(n/a)", "NaN", "S\xC3\xA3o Paulo", "12345678901",
        "885427", "-12", "+7", "12.0", "2640488.88", "6315468.37", "1.234", "1,234.5", "1.5e3", " 42 ", "42\r\n",
        "1e19", "(5)", "0x1F", "true", "false", "yes", "N", "maybe",
        "2020-08-21 17:39:41", "2020-8-21 17:39:41", " 2020-08-21 17:39:41", "2020-08-21 17:39:41\r\n",
        "2020-08-21\n17:39:41", "2020-08-21  17:39:41", "\t2020-08-21 17:39:41 ", "2020-08-21T17:39:41",
        "2020-02-30 10:00:00", "2020-13-01 10:00:00", "2020-08-21 24:00:00", "2020-08-21 17:39:41+05:30",
        "2020-08-21 17:39", "0000-00-00 00:00:00.0", "21.08.2020", "1.8.2020", "21/08/2020", "1900-01-01 00:00:00",
    };
    for (int run = 0; run < 2; ++run) {   // the numbers' notations as fixed by the first run's values, then afresh
        Use(fields, types);
        for (const std::string& value : values) {
            for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
                const std::string where = "\"" + value + "\" into " + fields[static_cast<std::size_t>(i)];
                std::string expected = "x\t";
                std::string copyError;
                try {
                    std::string copied;
                    if (creator.CopyValue(i, value, copied))
                        AppendCopyText(expected, copied);
                    else
                        expected += "\\N";
                } catch (const Exception& e) {
                    copyError = e.message();
                }
                std::string field = "x\t";
                try {
                    creator.AppendCopyField(i, value, field);
                    EXPECT_EQ(copyError, "") << where;
                    EXPECT_EQ(field, expected) << where;
                } catch (const Exception& e) {
                    EXPECT_EQ(e.message(), copyError) << where;
                }
            }
        }
    }
}

// A value the field refuses leaves its notation open: the next value decides it.
TEST_F(SqlCreatorTest, ARefusedFirstValueFixesNoNotation)
{
    Use({"n"}, {{"n", ftBCD}});
    EXPECT_THROW(creator.SqlLiteral(0, "(5)"), Exception);
    EXPECT_EQ(creator.SqlLiteral(0, "1.234,5"), "1234.5");
    EXPECT_THROW(creator.SqlLiteral(0, "2.5"), Exception);   // now the notation of 1.234,5
}

TEST_F(SqlCreatorTest, BoundValues)
{
    Use({"i", "big", "b", "blob", "memo"},
        {{"i", ftInteger}, {"big", ftLargeint}, {"b", ftBoolean}, {"blob", ftBlob}, {"memo", ftMemo}});
    EXPECT_THROW(creator.ParamValue(0, "(42)"), Exception);
    EXPECT_EQ(creator.ParamValue(0, "N/A"), std::nullopt);
    EXPECT_EQ(creator.ParamValue(1, "505874924095815681"), "505874924095815681");
    EXPECT_EQ(creator.ParamValue(2, "\xE6\x98\xAF"), "true");
    EXPECT_EQ(creator.ParamValue(2, "null"), std::nullopt);
    EXPECT_EQ(creator.ParamValue(3, "A'\\"), "\\x41275c");
    EXPECT_EQ(creator.ParamValue(4, ""), "");
    EXPECT_EQ(creator.ParamValue(4, "(null)"), "(null)");   // a text, as in a literal and in COPY
}

// A slot is a whole placeholder outside quoted text; the values go in afresh
// for each record and are never scanned for placeholders.
TEST(SqlTemplate, FillsWholePlaceholdersOnly)
{
    const TSqlTemplate tpl("insert into \":p_a_0\" values (:p_a_0, :p_a_0_001, ':p_a_0', f(:p_a_0_001::int))",
                           {"p_a_0", "p_a_0_001"});
    EXPECT_EQ(tpl.Fill({"'x :p_a_0_001'", "2"}),
              "insert into \":p_a_0\" values ('x :p_a_0_001', 2, ':p_a_0', f(2::int))");
    TRecordValues record;
    record.Reset(2);
    record.Set(0, "1");
    EXPECT_THROW(record.Values(), Exception);   // an abandoned record lends nothing to the next
    record.StartRecord();
    EXPECT_THROW(record.Values(), Exception);
}

} // namespace
} // namespace tarnwick
