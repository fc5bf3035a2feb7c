/*
 * Checks the PostgreSQL helper's SQL text by exact string comparison: how identifiers are quoted
 * and qualified, its fixed dialect answers and the upsert statement it builds. It also checks how
 * TTableInfo stores and reads back column flags and index columns.
 */
#include "dbschema/PostgresDBHelper.h"
#include "dbschema/TableInfo.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(PostgresDBHelper, QuoteNameKeepsWellFormedQuotedNamesAndQuotesAllOthers)
{
    const TPostgresDBHelper helper;
    // A name already in double quotes is kept only when every inner quote is doubled and the name
    // is not empty. Otherwise the whole text is quoted with each quote doubled, so "\"\"", an
    // empty quoted name, becomes six quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"orders", "\"orders\""},
        {"Order Items", "\"Order Items\""},
        {"\"Already Quoted\"", "\"Already Quoted\""},
        {"\"with \"\"inner\"\" quotes\"", "\"with \"\"inner\"\" quotes\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},                      // a quote inside: quoted, not used bare
        {"\"a\" or 1=1 --\"", "\"\"\"a\"\" or 1=1 --\"\"\""},        // looks quoted but is not one identifier
        {"\"", "\"\"\"\""},
        {"\"\"", "\"\"\"\"\"\""},
    };
    for (const auto& [name, quoted] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(helper.QuoteName(name), quoted);
    }
    // Schema and table are trimmed before quoting, and an empty schema drops the prefix.
    EXPECT_EQ(helper.GetQualifiedName(" sales ", " Order Items "), "\"sales\".\"Order Items\"");
    EXPECT_EQ(helper.GetQualifiedName("", "t"), "\"t\"");
    EXPECT_EQ(helper.QuoteNameList({"a", "B c"}), "\"a\",\"B c\"");
}

TEST(PostgresDBHelper, DialectAnswers)
{
    const TPostgresDBHelper helper;
    EXPECT_EQ(helper.EscapeText("it's"), "it''s");
    EXPECT_FALSE(helper.UseTransaction());
    EXPECT_EQ(helper.GetTestSql(), "select now()");
    EXPECT_EQ(helper.GetStringToDateFunction(ftDateTime), "to_timestamp");
    EXPECT_EQ(helper.AddRowLimit("select 1", 5), "select 1 limit 5");
    EXPECT_EQ(helper.GetBlobTypeName(), "BYTEA");
    EXPECT_EQ(helper.GetClobTypeName(), "TEXT");
    EXPECT_EQ(helper.GetParamExpr("p_a_0", "int4"), ":p_a_0");

    // The base helper throws for the date function, naming the class and what it should implement.
    const TDBHelper base;
    try {
        base.GetStringToDateFunction(ftDate);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Class: TDBHelper Should implement NeedStringToDate");
    }
}

TEST(PostgresDBHelper, UpsertSetsEveryFieldButTheKeyWhereverTheKeyStands)
{
    const TPostgresDBHelper helper;
    // The key "ID" matches field "Id" case-insensitively and goes to WHERE. The other two fields
    // go to SET in their given order, with parameters matched to fields by position.
    EXPECT_EQ(helper.GetUpsertSql("s", "t", {":p_name_0", ":p_id_0", ":p_qty_0"}, {"name", "Id", "qty"}, "ID"),
              "WITH upsert AS (UPDATE \"s\".\"t\" SET \"name\"=:p_name_0,\"qty\"=:p_qty_0 WHERE \"Id\"=:p_id_0 "
              "RETURNING *)\r\nINSERT INTO \"s\".\"t\" (\"name\",\"Id\",\"qty\") SELECT :p_name_0,:p_id_0,:p_qty_0 "
              "WHERE NOT EXISTS (SELECT * FROM upsert)");
    // When the key is the only field, SET assigns it to itself.
    EXPECT_EQ(helper.GetUpsertSql("", "t", {":k"}, {"k"}, "k"),
              "WITH upsert AS (UPDATE \"t\" SET \"k\"=:k WHERE \"k\"=:k RETURNING *)\r\n"
              "INSERT INTO \"t\" (\"k\") SELECT :k WHERE NOT EXISTS (SELECT * FROM upsert)");
    // A key that is not a destination field would update every row: refused.
    EXPECT_THROW(helper.GetUpsertSql("", "t", {":a"}, {"a"}, "b"), Exception);
}

TEST(TableInfo, FlagsReadBackAsBooleans)
{
    TTableInfo info("s", "t");
    // Flag names are looked up case-insensitively, and true is stored as "-1".
    info.NotNullFlags.SetValue("A", TTableInfo::FlagText(true));
    info.NotNullFlags.SetValue("b", TTableInfo::FlagText(false));
    info.PrimaryKeyFlags.SetValue("c", "yes");   // not a boolean text: false
    EXPECT_TRUE(info.IsNotNull("a"));
    EXPECT_FALSE(info.IsNotNull("B"));
    EXPECT_FALSE(info.IsPrimaryKey("c"));
    EXPECT_EQ(info.NotNullFlags.Value("a"), "-1");
    // Index names merge case-insensitively, so both columns land under "ix".
    info.AddIndexColumn("ix", "a");
    info.AddIndexColumn("IX", "b");
    EXPECT_EQ(info.IndexColumns.Lines(), std::vector<std::string>{"ix=a,b"});
}

} // namespace
} // namespace tarnwick
