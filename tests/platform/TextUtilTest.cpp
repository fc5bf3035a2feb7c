#include "platform/TextUtil.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Case rules touch ASCII letters only: the bytes of other UTF-8 characters
// pass through, whatever the user's locale.
TEST(TextUtil, CaseRulesAreAsciiOnly)
{
    EXPECT_EQ(LowerAscii("Ünïcode ÀB-Ç"), "Ünïcode Àb-Ç");
    EXPECT_EQ(UpperAscii("straße ab"), "STRAßE AB");
    EXPECT_TRUE(EqualsNoCase("Global", "gLOBAL"));
    EXPECT_FALSE(EqualsNoCase("É", "é"));
    EXPECT_FALSE(EqualsNoCase("ab", "abc"));
}

TEST(TextUtil, PartsComparedWithoutCase)
{
    EXPECT_TRUE(StartsWithNoCase("HTTP/1.1 200", "http/"));
    EXPECT_FALSE(StartsWithNoCase("HT", "http/"));
    EXPECT_TRUE(EndsWithNoCase("Categories", "IES"));
    EXPECT_FALSE(EndsWithNoCase("s", "ies"));
    EXPECT_EQ(FindNoCase("x ISODate(\"", "isodate(\""), 2u);
    EXPECT_EQ(FindNoCase("abc", "abcd"), std::string_view::npos);
    EXPECT_EQ(FindNoCase("abc", "x"), std::string_view::npos);
}

} // namespace
} // namespace tarnwick
