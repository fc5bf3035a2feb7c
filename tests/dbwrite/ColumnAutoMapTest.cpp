#include "dbwrite/ColumnAutoMap.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Names = std::vector<std::string>;

TEST(ColumnAutoMap, NamesFirstExactThenWithoutCaseThenWithUnderscores)
{
    struct Case {
        Names Source;
        Names Table;
        bool ByName;
        std::vector<int> TableColumn;
    };
    const Case cases[] = {
        {{"id", "v"}, {"v", "id", "created"}, true, {1, 0}},
        // An exact name is never taken by another column's looser match.
        {{"Name", "name"}, {"NAME", "name"}, true, {0, 1}},
        {{"a.b", "a_b"}, {"a_b"}, true, {-1, 0}},
        {{"Addr.City", "c:d", "e\\f", " id "}, {"addr_city", "c_d", "e_f", "ID"}, true, {0, 1, 2, 3}},
        // Two columns that differ only in case: neither is guessed.
        {{"NaMe", "id"}, {"name", "NAME", "id"}, true, {-1, 2}},
        // No name matches at all: by position, as far as the table goes.
        {{"x", "y", "z"}, {"a", "b"}, false, {0, 1, -1}},
        {{"NaMe"}, {"name", "NAME"}, false, {0}},
    };
    for (const Case& c : cases) {
        const TColumnMatch match = MatchColumnsByName(c.Source, c.Table);
        EXPECT_EQ(match.ByName, c.ByName) << c.Source.front();
        EXPECT_EQ(match.TableColumn, c.TableColumn) << c.Source.front();
    }
}

} // namespace
} // namespace tarnwick
