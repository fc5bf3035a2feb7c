/*
 * Exercises the PostgreSQL dictionary against a live server. SetUp creates a schema named with the
 * process id, holding a table, three indexes, a view and a two-key table, all with awkward names;
 * TearDown drops the schema with cascade. The tests read back schemas, tables, column types, full
 * table definitions, unique columns and the connection description. They also fill a
 * TDBTableStruct through a small factory that hands it the dictionary. Every name goes through the
 * helper's quoting, so blanks, capitals and embedded quotes reach the server intact.
 */
#include "connection/Connection.h"
#include "dbschema/PostgresDBDictionary.h"
#include "dbschema/TableStruct.h"
#include "platform/Exception.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace tarnwick {
namespace {

// True when item is in list; the server may hold other schemas and databases, so only membership
// is checked.
bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A schema and a table whose names hold capitals, blanks and double quotes,
// unique to this process, dropped again at the end.
class DictionaryDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        connection.Open();   // everything from the PG* environment
        dictionary.SetConnection(&connection);
        // The process id keeps runs that share one server from colliding on a schema.
        const std::string pid = std::to_string(getpid());
        schema = "Dbschema \"Q\" Schema " + pid;
        // The embedded double quote must be doubled by identifier quoting, and the apostrophe must
        // survive as part of the name.
        table = "My \"Odd\" Table's";
        const std::string s = dictionary.Helper().QuoteName(schema);
        const std::string t = dictionary.GetQualifiedName(schema, table);
        connection.Execute("create schema " + s);
        connection.Execute("create table " + t + " (\"Id\" integer primary key, amount numeric(10,2) not null, "
                           "\"Name\" varchar(40), created timestamp, note text default 'it''s', data bytea, "
                           "flag boolean, code char(5), plain numeric, a int, b int)");
        connection.Execute("create unique index \"Name Index\" on " + t + " (\"Name\")");
        // Declared as (b, a), the column order GetTableInfo must keep.
        connection.Execute("create unique index ab_index on " + t + " (b, a)");
        connection.Execute("create index created_index on " + t + " (created)");
        connection.Execute("create view " + s + ".\"My View\" as select \"Id\" from " + t);
        // pair has a two-column primary key and no other index.
        connection.Execute("create table " + s + ".pair (x int, y int, primary key (x, y))");
    }

    void TearDown() override
    {
        // If SetUp stopped before the connection opened, there is nothing to drop.
        if (connection.IsOpen())
            connection.Execute("drop schema if exists " + dictionary.Helper().QuoteName(schema) + " cascade");
    }

    TConnection connection;
    TPostgresDBDictionary dictionary;
    std::string schema;
    std::string table;
};

TEST_F(DictionaryDb, ListsSchemasTablesAndViews)
{
    EXPECT_TRUE(Has(dictionary.GetSchemas(), schema));
    // Tables come back as the odd table then "pair", and the view is listed separately; an unknown
    // schema gives an empty list.
    EXPECT_EQ(dictionary.GetTables(schema), (std::vector<std::string>{table, "pair"}));
    EXPECT_EQ(dictionary.GetViews(schema), std::vector<std::string>{"My View"});
    EXPECT_TRUE(dictionary.GetTables("no such schema").empty());
    EXPECT_TRUE(Has(dictionary.GetDatabases(), connection.EffectiveDatabase()));
    EXPECT_EQ(dictionary.GetDefaultSchema(), "public");
}

TEST_F(DictionaryDb, ReadsColumnTypesInTableOrder)
{
    const TNameValueList types = dictionary.GetDBFieldTypes(schema, table);
    EXPECT_EQ(types.Lines(), (std::vector<std::string>{
                                 "Id=integer", "amount=numeric(10,2)", "Name=character varying(40)",
                                 "created=timestamp without time zone", "note=text", "data=bytea", "flag=boolean",
                                 "code=character(5)", "plain=numeric", "a=integer", "b=integer"}));
    EXPECT_EQ(dictionary.GetFieldNames(schema, table).front(), "Id");
    EXPECT_TRUE(dictionary.GetFieldNames(schema, "no such table").empty());
}

TEST_F(DictionaryDb, ReadsTheFullTableDefinition)
{
    const auto info = dictionary.GetTableInfo(schema, table);
    EXPECT_EQ(info->Columns.size(), 11u);
    EXPECT_EQ(info->ColumnTypes.Value("amount"), "numeric(10,2)");
    EXPECT_TRUE(info->IsNotNull("amount"));
    // "Id" reads as not null through its primary key, although the table definition gives it no
    // explicit not null.
    EXPECT_TRUE(info->IsNotNull("Id"));
    EXPECT_FALSE(info->IsNotNull("note"));
    EXPECT_TRUE(info->IsPrimaryKey("Id"));
    EXPECT_FALSE(info->IsPrimaryKey("amount"));
    EXPECT_EQ(info->DefaultValues.Value("note"), "'it''s'::text");
    EXPECT_EQ(info->IndexKinds.Value("Name Index"), "UNIQUE");
    EXPECT_EQ(info->IndexColumns.Value("Name Index"), "Name");
    EXPECT_EQ(info->IndexColumns.Value("ab_index"), "b,a");   // the order the index declares
    EXPECT_EQ(info->IndexKinds.Value("created_index"), "NON_UNIQUE");
    // A column that names no index is expected to read "No".
    EXPECT_EQ(info->IndexKinds.Value("note"), "No");
    // The primary key's index is left out of IndexColumns, which is also why pair's list is empty.
    EXPECT_FALSE(info->IndexColumns.Contains(table + "_pkey"));

    const auto pair = dictionary.GetTableInfo(schema, "pair");
    EXPECT_TRUE(pair->IsPrimaryKey("x"));
    EXPECT_TRUE(pair->IsPrimaryKey("y"));
    EXPECT_TRUE(pair->IndexColumns.Empty());
}

TEST_F(DictionaryDb, UniqueColumnsAreSingleColumnUniqueIndexes)
{
    std::vector<std::string> unique = dictionary.GetUniqueColumns(schema, table);
    std::sort(unique.begin(), unique.end());
    // Id counts through its primary key and Name through its unique index. a and b share one
    // two-column index, so neither is unique alone.
    EXPECT_EQ(unique, (std::vector<std::string>{"Id", "Name"}));   // not a or b of the two-column index
}

TEST_F(DictionaryDb, ConnectionDescriptionNamesTheLogon)
{
    const test::ServerSettings s = test::serverSettings();
    // Expected as user@host:port:database, built from the test server settings.
    EXPECT_EQ(dictionary.GetConnectionDesc(), s.user + "@" + s.host + ":" + s.port + ":" + s.database);
    EXPECT_TRUE(dictionary.SupportsSchemas());
    EXPECT_EQ(dictionary.GetDropTableSql("a b", "c\"d"), "drop table \"a b\".\"c\"\"d\"");
    EXPECT_EQ(dictionary.GetCountSql("", "t"), "select count(1) from \"t\"");
}

// Minimal schema source that reports the type "Postgres" and hands TDBTableStruct the test's
// dictionary. It holds the dictionary by reference, so the dictionary must outlive it.
class FakeFactory : public TDBSchemaSource {
public:
    explicit FakeFactory(TDBDictionary& dictionary) : dictionary_(dictionary) {}
    std::string GetDBType() const override { return "Postgres"; }
    TDBDictionary& GetDictionary() override { return dictionary_; }

private:
    TDBDictionary& dictionary_;
};

TEST_F(DictionaryDb, FillStructKeepsTableOrderAndAccessLayerTypes)
{
    // ba declares b before a, so any sorting by name would show up in the field lists.
    connection.Execute("create table " + dictionary.Helper().QuoteName(schema) + ".ba (b text, a int)");
    FakeFactory factory(dictionary);
    TDBTableStruct tableStruct;
    tableStruct.SetFactory(&factory);
    EXPECT_EQ(tableStruct.DBType(), "Postgres");
    tableStruct.Schema = schema;
    tableStruct.TableName = "ba";
    tableStruct.FillStruct();
    EXPECT_EQ(tableStruct.AllFields, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(tableStruct.DestFieldNames, (std::vector<std::string>{"b", "a"}));
    // text maps to ftMemo and int to ftInteger, and FieldDBTypes keys are case-insensitive, as "A"
    // finds a.
    EXPECT_EQ(tableStruct.GetFieldTypeNames(), (std::vector<std::string>{"b=ftMemo", "a=ftInteger"}));
    EXPECT_EQ(tableStruct.FieldDBTypes.Value("A"), "integer");

    // The same struct is refilled for the wide table, where the timestamp column counts as
    // date-time and the text column does not.
    tableStruct.TableName = table;
    tableStruct.FillStruct();
    EXPECT_TRUE(tableStruct.IsDateTimeField("created"));
    EXPECT_FALSE(tableStruct.IsDateTimeField("note"));

    tableStruct.TableName = "no such table";
    // A missing table raises DatabaseException rather than yielding an empty struct.
    EXPECT_THROW(tableStruct.FillStruct(), DatabaseException);
}

} // namespace
} // namespace tarnwick
