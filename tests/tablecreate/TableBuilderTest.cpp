// CREATE TABLE and CREATE INDEX texts, name cleaning and checks.
#include "dbschema/PostgresTableCreator.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Each test gets a fresh PostgreSQL builder, so nothing one test sets with SetTableInfo or
// BuildSql carries into another.
std::unique_ptr<TTableCreator> Builder()
{
    auto builder = std::make_unique<TPostgresTableCreator>();
    builder->Init("");
    return builder;
}

TTableInfo Orders()
{
    TTableInfo info("public", "orders");
    info.Columns = {"id", "name"};
    info.ColumnTypes.SetValue("id", "integer");
    info.ColumnTypes.SetValue("name", "varchar(255)");
    info.PrimaryKeyFlags.SetValue("id", TTableInfo::FlagText(true));
    return info;
}

TEST(TableBuilder, CreateTableWithPrimaryKey)
{
    auto builder = Builder();
    const TTableInfo info = Orders();
    builder->SetTableInfo(&info);
    builder->BuildSql();
    // The key column gains "not null", the lines end in CRLF, and the key constraint is named pk_
    // plus the table name.
    EXPECT_EQ(builder->CreateSql(), "create table \"public\".\"orders\" (\r\n"
                                    "\"id\" integer not null ,\r\n"
                                    "\"name\" varchar(255),\r\n"
                                    "CONSTRAINT pk_orders PRIMARY KEY(\"id\")\r\n"
                                    ")");
}

TEST(TableBuilder, DefaultsNotNullAndIndexes)
{
    auto builder = Builder();
    // An empty schema leaves the table name unqualified in both the create and the index
    // statements.
    TTableInfo info("", "t");
    info.Columns = {"a", "b", "created", "c"};
    info.ColumnTypes.SetValue("a", "integer");
    info.ColumnTypes.SetValue("created", "timestamp");
    info.DefaultValues.SetValue("b", "it's \\ 'x'); drop table t; --");
    info.DefaultValues.SetValue("created", "2021-01-01");
    info.IndexColumns.SetValue("ua", "a");
    info.IndexKinds.SetValue("ua", "UNIQUE");
    info.IndexColumns.SetValue("bc", "b,c");
    info.IndexKinds.SetValue("bc", "NON_UNIQUE");
    info.IndexKinds.SetValue("b", "No");   // a catalogue entry, not an index
    builder->SetTableInfo(&info);
    builder->BuildSql();
    // Column a, covered by a unique index, is made not null. Column b has no type and gets
    // varchar(255); its default becomes an E'' string with each quote and backslash doubled, so
    // the whole text stays one literal. The timestamp column's date default comes out as now().
    EXPECT_EQ(builder->CreateSql(), "create table \"t\" (\r\n"
                                    "\"a\" integer not null ,\r\n"
                                    "\"b\" varchar(255) DEFAULT E'it''s \\\\ ''x''); drop table t; --' ,\r\n"
                                    "\"created\" timestamp DEFAULT now() ,\r\n"
                                    "\"c\" varchar(255)\r\n"
                                    ")");
    // Index names join the index key and the table name with an underscore, and only UNIQUE adds
    // the unique keyword. Entry b has a kind but no columns, so it yields no statement.
    EXPECT_EQ(builder->IndexSqls(), (std::vector<std::string>{"create unique index ua_t on \"t\" (\"a\")",
                                                              "create index bc_t on \"t\" (\"b\",\"c\")"}));
}

TEST(TableBuilder, IndexesOverTheKeyAreSkippedAndNamesMadeDistinct)
{
    auto builder = Builder();
    TTableInfo info = Orders();
    info.Columns.push_back("id");   // a repeated column gets a number
    info.IndexColumns.SetValue("k", "id");
    info.IndexKinds.SetValue("k", "UNIQUE");
    builder->SetTableInfo(&info);
    builder->BuildSql();
    // The unique index on id alone matches the primary key, so no index statement is made.
    EXPECT_TRUE(builder->IndexSqls().empty());
    // The second id is numbered from 2.
    EXPECT_EQ(builder->ColumnNames(), (std::vector<std::string>{"id", "name", "id_2"}));
}

TEST(TableBuilder, NameCleaningAndChecks)
{
    auto builder = Builder();
    struct Case {
        const char* field;
        const char* column;
    };
    // Names are lowercased, spaces, dashes and markup become underscores, and brackets, quotes and
    // parentheses are dropped. Dotted paths keep only their last two parts.
    const Case cases[] = {{"Order Date", "order_date"},       {"Total(USD)", "totalusd"},
                          {"items.item.price", "item_price"}, {"order-item.item.qty", "order_item_qty"},
                          {"address.city", "address_city"},   {"OrderId", "orderid"},
                          {"a<br/>b", "a_b"},                 {"\"[x]\"", "x"}};
    for (const Case& c : cases)
        EXPECT_EQ(builder->NormalizeFieldName(c.field), c.column) << c.field;
    // Long names are cut to 63 characters, PostgreSQL's identifier limit, and CheckFieldName
    // reports a name of 64.
    EXPECT_EQ(builder->NormalizeFieldName(std::string(70, 'x')).size(), 63u);
    EXPECT_EQ(builder->NormalizeTableName("My Orders (2021)"), "my_orders_2021");
    EXPECT_EQ(builder->CheckTableName("good_name"), "");
    EXPECT_EQ(builder->CheckTableName("a(b)"), "Table Name can not contain char \" ( )  \".");
    EXPECT_EQ(builder->CheckFieldName(std::string(64, 'x')), "Field Name length can not > 63.");
    EXPECT_EQ(builder->TypeNames().size(), 31u);
    EXPECT_EQ(builder->TypeModes(), (std::vector<std::string>{"varchar(255)", "text"}));
}

} // namespace
} // namespace tarnwick
