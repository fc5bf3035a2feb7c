// The example session: its destination keys, its table and its JSON file give
// the rows the file holds (dates in two notations, decimal commas, yes/no).
#include "WriteFixture.h"

#include "connection/SqlExecutor.h"
#include "dbwrite/TableDestOptions.h"
#include "support/TempDir.h"

namespace tarnwick {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class ExampleSessionDb : public test::WriterDb {};

TEST_F(ExampleSessionDb, LoadsTheExampleOrders)
{
    const std::string folder = test::ExamplesFolder();
    db->Connection.Execute("set search_path to " + Q(schema));
    TUniSqlExecutor(&db->Connection).Execute(test::readFile(folder + "orders_table.sql"));
    db->Connection.Execute("reset search_path");

    auto dest = NewTableDestOptions(db.get());
    dest->LoadFromFile(folder + "orders.jif", "Load");
    ASSERT_EQ(dest->TableOptions().TableName, "example_orders");
    dest->SchemaOptions().Schema = schema;   // the test's own schema instead of public
    dest->PrepareConvert();

    const Rows rows = test::ReadJsonRows(folder + "orders.json", "{}|orders", 2).Values;
    const auto result = test::RunRows(*dest->DataWriter(), rows);
    EXPECT_EQ(result.Errors, 0) << (result.Messages.empty() ? "" : result.Messages[0]);
    EXPECT_EQ(db->Rows("select id, customer_name, customer_city, ordered::text, shipped::text, total::text, paid::text,"
                       " first_sku, first_qty from " + T("example_orders") + " order by id"),
              (Rows{{"1001", "Ada Lovelace", "London", "2021-05-06 10:20:30", "2021-05-07", "1234.50", "true", "A-1", "2"},
                    {"1002", "Jos\xC3\xA9 D'Arcy", "S\xC3\xA3o Paulo", "2021-05-07 08:00:00", "2021-05-09", "99.95",
                     "false", "C-3", "5"},
                    {"1003", "\xE7\x8E\x8B\xE8\x8A\xB3", "\xE4\xB8\x8A\xE6\xB5\xB7", "2021-05-08 17:45:00", "<NULL>",
                     "0.50", "false", "", "<NULL>"}}));
}

} // namespace
} // namespace tarnwick
