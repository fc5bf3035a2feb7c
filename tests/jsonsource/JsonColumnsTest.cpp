#include "jsonsource/JsonColumns.h"
#include "jsonsource/JsonDataItemPath.h"
#include "jsonsource/JsonLimits.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Names = std::vector<std::string>;

// Column names and the rows of the records of an array, as the reader lays them out.
struct Laid {
    Names Columns;
    std::vector<Names> Rows;
};

Laid Lay(const std::string& json, int depth) {
    TJsonDocument doc;
    doc.Parse(json);
    TJsonColumnCollector collector;
    collector.ItemName = "data";
    Laid laid;
    laid.Columns = collector.Collect(doc.Root(), depth);
    TJsonColumnIndex index;
    index.Build(laid.Columns);
    TJsonRowValues values;
    const bool array = doc.Root().IsArray() && doc.Root().Element(0).IsObject();
    const std::size_t records = array ? doc.Root().Count() : 1;
    for (std::size_t r = 0; r < records; ++r) {
        values.Reset(laid.Columns.size());
        values.Spread(index, "data", "", array ? doc.Root().Element(r) : doc.Root(), depth, true);
        Names row;
        for (int c = 0; c < static_cast<int>(laid.Columns.size()); ++c)
            row.push_back(values.Has(c) ? values.Text(c) : "");
        laid.Rows.push_back(row);
    }
    return laid;
}

const char* const People = R"([
  {"id": 1, "name": "Ann", "tags": ["a", "b"], "addr": {"city": "Oslo", "zip": "0150"}},
  {"id": 2, "name": null, "extra": true}
])";

TEST(JsonColumns, ColumnsInOrderOfFirstAppearanceAndNestedObjectsSpreadToTheDepth) {
    const Laid level1 = Lay(People, 1);
    EXPECT_EQ(level1.Columns, (Names{"id", "name", "tags", "addr", "extra"}));
    EXPECT_EQ(level1.Rows[0], (Names{"1", "Ann", R"(["a","b"])", R"({"city":"Oslo","zip":"0150"})", ""}));
    EXPECT_EQ(level1.Rows[1], (Names{"2", "null", "", "", "true"}));

    const Laid level2 = Lay(People, 2);
    EXPECT_EQ(level2.Columns, (Names{"id", "name", "tags", "addr.city", "addr.zip", "extra"}));
    EXPECT_EQ(level2.Rows[0], (Names{"1", "Ann", R"(["a","b"])", "Oslo", "0150", ""}));
}

TEST(JsonColumns, NumbersAndTextsKeepTheirCharacters) {
    const Laid laid = Lay(R"({"id": 505874924095815681, "p": 1.50, "e": 1e400, "s": "a\"b\u00e9/",)"
                          R"( "n": {"t": "中/x"}})", 1);
    EXPECT_EQ(laid.Columns, (Names{"id", "p", "e", "s", "n"}));
    EXPECT_EQ(laid.Rows[0], (Names{"505874924095815681", "1.50", "1e400", "a\"b\u00e9/", R"({"t":"\u4E2D\/x"})"}));
}

TEST(JsonColumns, NamesDifferingInCaseKeepTheirOwnValues) {
    // One object: two columns, each with its own value.
    const Laid single = Lay(R"({"Name": "upper", "name": "lower"})", 1);
    EXPECT_EQ(single.Columns, (Names{"Name", "name"}));
    EXPECT_EQ(single.Rows[0], (Names{"upper", "lower"}));
    // Elements of an array: one column, named as first met; a record without the
    // exact name is matched without regard to case.
    const Laid array = Lay(R"([{"Name": "a"}, {"name": "b"}, {"NAME": "c"}])", 1);
    EXPECT_EQ(array.Columns, (Names{"Name"}));
    EXPECT_EQ(array.Rows[1], (Names{"b"}));
    EXPECT_EQ(array.Rows[2], (Names{"c"}));
}

// Two members of one record never share a column: each value keeps a column of its own.
TEST(JsonColumns, CollidingNamesGetColumnsOfTheirOwn) {
    struct Case {
        const char* Json;
        int Depth;
        Names Columns;
        std::vector<Names> Rows;
    };
    const Case cases[] = {
        // A later record holds both spellings, in either order.
        {R"([{"Name": "a"}, {"NAME": "c", "Name": "d"}, {"name": "e", "Name": "f"}])", 1,
         {"Name", "NAME"}, {{"a", ""}, {"d", "c"}, {"f", "e"}}},
        // A member whose name holds the "." of a spread object.
        {R"({"a": {"b": 1}, "a.b": 2})", 2, {"a.b", "a.b_001"}, {{"1", "2"}}},
        {R"({"a.b": 2, "a": {"b": 1}})", 2, {"a.b", "a.b_001"}, {{"2", "1"}}},
        // A member already named like the twin.
        {R"([{"x": {"y": 1}, "x.y": 2, "x.y_001": 3}, {"x.y_001": 4}])", 2, {"x.y", "x.y_001", "x.y_002"},
         {{"1", "2", "3"}, {"", "4", ""}}},
    };
    for (const Case& c : cases) {
        const Laid laid = Lay(c.Json, c.Depth);
        EXPECT_EQ(laid.Columns, c.Columns) << c.Json;
        EXPECT_EQ(laid.Rows, c.Rows) << c.Json;
    }
}

// Row values reused from record to record place each member as fresh ones
// would: a member met where the last record had one of the same name may
// still belong to another column (another parent, a taken slot, a case fold).
TEST(JsonColumns, ReusedRowValuesPlaceLikeFreshOnes) {
    TJsonDocument doc;
    doc.Parse(R"([
      {"a": {"c": 1, "d": 2}, "b": {"c": 3}, "e": 4},
      {"b": {"c": 5, "d": 6}, "a": {"c": 7}, "e": 8},
      {"a": {"c": 9}, "a.c": 10, "e": 11},
      {"a.c": 12, "a": {"c": 13}, "E": 14},
      {"a": {"c": 15, "d": 16}, "b": {"c": 17}, "e": 18},
      {"a": 19, "b": {"C": 20}, "e": {"x": 21}}
    ])");
    TJsonColumnCollector collector;
    collector.ItemName = "data";
    const Names columns = collector.Collect(doc.Root(), 2);
    TJsonColumnIndex index;
    index.Build(columns);
    TJsonRowValues reused;
    const auto row = [&](TJsonRowValues& values, std::size_t r) {
        values.Reset(columns.size());
        values.Spread(index, "data", "", doc.Root().Element(r), 2, true);
        Names texts;
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            texts.push_back(values.Has(c) ? values.Text(c) : "-");
        texts.insert(texts.end(), values.Unplaced().begin(), values.Unplaced().end());
        return texts;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t r = 0; r < doc.Root().Count(); ++r) {
            TJsonRowValues fresh;
            EXPECT_EQ(row(reused, r), row(fresh, r)) << "record " << r << ", pass " << pass;
        }
    }
}

TEST(JsonColumns, TwinNamesCountOn) {
    const std::pair<const char*, const char*> twins[] = {
        {"a", "a_001"}, {"a_001", "a_002"}, {"a_009", "a_010"}, {"a_999", "a_1000"}, {"a_01", "a_01_001"}, {"7", "7_001"},
    };
    for (const auto& [name, twin] : twins)
        EXPECT_EQ(TwinColumnName(name), twin) << name;
}

// Too many columns or too long a name is refused with a message naming the
// input and the limit, before the names are laid out.
TEST(JsonColumns, ColumnCountAndNameLengthAreCapped) {
    std::string wide = "{";
    for (std::size_t i = 0; i <= TJsonLimits::MaxColumns; ++i)
        wide += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":1";
    wide += "}";
    const std::string longName = std::string(TJsonLimits::MaxColumnNameBytes - 1, 'k');
    const std::pair<std::string, std::string> cases[] = {
        {wide, "more than " + std::to_string(TJsonLimits::MaxColumns) + " columns"},
        // Joined with its parent the name passes the limit.
        {R"({"p": {")" + longName + R"(": 1}})", "longer than " + std::to_string(TJsonLimits::MaxColumnNameBytes) + " bytes"},
    };
    for (const auto& [json, expected] : cases) {
        TJsonDocument doc;
        doc.Parse(json);
        TJsonColumnCollector collector;
        collector.Source = "in.json";
        try {
            collector.Collect(doc.Root(), 2);
            ADD_FAILURE() << expected;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.message()).find(expected), std::string::npos) << e.message();
            EXPECT_NE(std::string(e.message()).find("\"in.json\""), std::string::npos) << e.message();
        }
    }
    // Just below the limits everything is laid out.
    TJsonDocument doc;
    doc.Parse(R"({")" + longName + R"(x": 1})");  // exactly the limit
    TJsonColumnCollector collector;
    EXPECT_EQ(collector.Collect(doc.Root(), 2).size(), 1u);
}

TEST(JsonColumns, ArrayOfPlainValuesIsOneColumnNamedAfterTheItem) {
    const Laid laid = Lay("[1, 2, 3]", 1);
    EXPECT_EQ(laid.Columns, (Names{"data"}));
    EXPECT_EQ(laid.Rows[0], (Names{"[1,2,3]"}));
}

TEST(JsonDataItemPath, ComponentsAndTableNames) {
    const auto components = ParseDataItemPath(" {}|data^0^2|items ");
    ASSERT_EQ(components.size(), 3u);
    EXPECT_TRUE(components[0].IsRootLabel());
    EXPECT_EQ(components[1].Name, "data");
    EXPECT_EQ(components[1].Label, "data^0^2");
    EXPECT_EQ(components[1].Indexes, (std::vector<int>{0, 2}));
    EXPECT_EQ(components[2].Label, "items");
    const auto start = ParseDataItemPath("[]^3");
    EXPECT_FALSE(start[0].SelectsMember());
    EXPECT_EQ(start[0].Indexes, std::vector<int>{3});
    EXPECT_THROW(ParseDataItemPath("{}|a^x"), Exception);

    const std::pair<const char*, const char*> names[] = {
        {"{}|orders", "orders"}, {"{}|orders^0", "order"}, {"{}|Categories^0", "category"},
        {"data", "data"},        {"{}|a|Status^1", "Statu"},
    };
    for (const auto& [path, table] : names)
        EXPECT_EQ(TableNameFromDataItem(path), table) << path;
}

} // namespace
} // namespace tarnwick
