// A table created from a JSON file's inferred structure, then loaded from the
// same file through the real JSON reader and the table destination.
#include "../dbwrite/WriteFixture.h"

#include "dbschema/TypeInference.h"
#include "dbwrite/DestTableCreator.h"
#include "dbwrite/TableDestOptions.h"
#include "valueparse/DateFormatParser.h"

#include <gmock/gmock.h>

namespace tarnwick {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class CreateAndLoadDb : public test::WriterDb {};

TEST_F(CreateAndLoadDb, JsonFileToANewTable)
{
    const test::JsonRows source = test::ReadJsonRows(test::ExamplesFolder() + "orders.json", "{}|orders", 2);
    ASSERT_EQ(source.Values.size(), 3u);
    EXPECT_EQ(source.Names, (std::vector<std::string>{"id", "customer.name", "customer.city", "ordered", "shipped",
                                                      "total", "paid", "items.sku", "items.qty", "items"}));

    // The source description with the types the sample shows.
    TTableStruct described;
    described.DestFieldNames = source.Names;
    TPostgresDateFormatParser parser;
    for (std::size_t i = 0; i < source.Names.size(); ++i)
        described.FieldTypes[source.Names[i]] = InferColumnType(source.Values, i, parser);

    TDestTableCreator creator(db->Connection, "Postgres");
    ASSERT_TRUE(creator.CreateTable(described, schema, "Example Orders"));
    EXPECT_EQ(creator.GetTableName(), "example_orders");
    EXPECT_THAT(creator.Builder().CreateSql(), testing::HasSubstr("\"customer_name\" varchar(255)"));
    EXPECT_THAT(creator.Builder().CreateSql(), testing::HasSubstr("\"id\" integer"));
    EXPECT_THAT(creator.Builder().CreateSql(), testing::HasSubstr("\"ordered\" timestamp"));

    auto dest = NewTableDestOptions(db.get());
    dest->SchemaOptions().Schema = schema;
    dest->TableOptions().TableName = "example_orders";
    dest->TableOptions().LoadType = "Replace";
    dest->PrepareConvert();
    ASSERT_EQ(dest->DataWriter()->GetFieldCount(), static_cast<int>(source.Names.size()));
    const auto result = test::RunRows(*dest->DataWriter(), source.Values);
    EXPECT_EQ(result.Errors, 0) << (result.Messages.empty() ? "" : result.Messages[0]);

    // Every value as the reader gave it (the date column in the server's notation).
    const Rows stored = db->Rows("select * from " + T("example_orders") + " order by id");
    ASSERT_EQ(stored.size(), 3u);
    for (std::size_t r = 0; r < stored.size(); ++r) {
        for (std::size_t c = 0; c < source.Names.size(); ++c) {
            const std::string& value = source.Values[r][c];
            // JSON null is NULL; so is a missing member in a column that is no text.
            const bool isNull = value == "null" || (value.empty() && described.FieldTypes[source.Names[c]] != ftString);
            EXPECT_EQ(stored[r][c], isNull ? "<NULL>" : value) << source.Names[c];
        }
    }
}

} // namespace
} // namespace tarnwick
