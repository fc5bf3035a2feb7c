#include "valueparse/DateFormatDetector.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct DetectCase {
    const char* text;
    const char* format;
};

// Names the case in the test's name by what it reads, not by its bytes.
void PrintTo(const DetectCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

TEST(DateFormatDetector, ListHasTheEightyEightFormatsInTrialOrder)
{
    const TDateFormatDetector detector;
    const auto& list = detector.FormatPatterns();
    ASSERT_EQ(list.size(), 88u);
    EXPECT_EQ(list.front().Name, "dd/mon/yyyy:hh24:mi:ss TZR");
    EXPECT_EQ(list[13].Name, "yyyymmdd");
    EXPECT_EQ(list[58].Name, "ISODate");
    EXPECT_EQ(list.back().Name, "Excel DateTime");
}

// The expressions are compiled when first used: each of them compiles, with
// a capture group for every part the list gives it.
TEST(DateFormatDetector, EveryExpressionCompilesWithItsGroups)
{
    const TDateFormatDetector detector;
    for (const TDateFormatPattern& pattern : detector.FormatPatterns())
        EXPECT_EQ(pattern.Regex.CaptureCount(), pattern.Groups.size()) << pattern.Name;
}

class DetectTable : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectTable, NamesTheFirstMatchingFormat)
{
    static const TDateFormatDetector detector;
    EXPECT_EQ(detector.Detect(GetParam().text), GetParam().format) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, DetectTable,
    ::testing::Values(
        DetectCase{"2021-05-06 10:20:30", "yyyy-mm-dd hh24:mi:ss"},
        DetectCase{"2021-05-06 10:20:30.123", "yyyy-mm-dd hh24:mi:ss.fff"},
        DetectCase{"2021-05-06T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ"},
        DetectCase{"2021-05-06t10:20:30z", "yyyy-mm-ddThh24:mi:ssZ"},
        DetectCase{"\"2021-05-06 10:20:30\"", "yyyy-mm-dd hh24:mi:ss"},
        DetectCase{"'2021-05-06'", "yyyy-mm-dd"},
        DetectCase{"  2021-05-06  ", "yyyy-mm-dd"},
        DetectCase{"31 may 2021", "dd mon yyyy"},
        DetectCase{"31 MAY 2021", "dd mon yyyy"},
        DetectCase{"", "Cannot Detect"},
        DetectCase{"hello", "Cannot Detect"},
        DetectCase{"44197", "Excel Date"},
        DetectCase{"987654", "Cannot Detect"},
        DetectCase{"ISODate(\"2021-05-06T10:20:30Z\")", "ISODate"},
        DetectCase{"isodate(\"2021-05-06T10:20:30Z\")", "ISODate"},
        DetectCase{"10/Oct/2000:13:55:36 -0700", "dd/mon/yyyy:hh24:mi:ss TZR"},
        DetectCase{"Thu, 06 May 2021 10:20:30 +0000", "dy, dd mon yyyy hh24:mi:ss TZR"},
        DetectCase{"Thu May 06 2021 10:20:30 GMT+0200", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
        DetectCase{"Thu May 06 10:20:30 +0000 2021", "dy mon dd hh24:mi:ss TZR yyyy"},
        DetectCase{"2021-05-06 10:20:30+02:00", "yyyy-mm-dd hh24:mi:ssTZR"},
        DetectCase{"2021-05-06 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
        DetectCase{"2021-05-06 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff"},
        DetectCase{"May 06 2021 10:20PM", "mon dd yyyy hh:miAM"},
        DetectCase{"12:30:00 PM", "hh24:mi:ss AM"},
        DetectCase{"06-05-21 10:20", "dd-mm-yy hh24:mi"}));

// Consequences of the trial order that callers rely on.
INSTANTIATE_TEST_SUITE_P(
    TrialOrder, DetectTable,
    ::testing::Values(
        DetectCase{"03/04/2021", "mm/dd/yyyy"},   // month first when both read
        DetectCase{"13/04/2021", "dd/mm/yyyy"},
        DetectCase{"03-04-2021", "dd-mm-yyyy"},   // day first with hyphens
        DetectCase{"04-13-2021", "mm-dd-yyyy"},
        DetectCase{"201231", "yymmdd"},           // six digits: yymmdd before yyyymm
        DetectCase{"202001", "yyyymm"},
        DetectCase{"19991231", "yyyymmdd"},       // eight digits: century 19 or 20 and a valid month and day
        DetectCase{"21991231", "Cannot Detect"},
        DetectCase{"20211331", "Cannot Detect"},
        DetectCase{"0.25", "Excel Time"},         // 0. first
        DetectCase{"44197.5", "Excel DateTime"},
        DetectCase{"1", "Excel Date"},
        DetectCase{"123456.5", "Cannot Detect"}));

// A vertical bar is no digit and no sign, whatever the bracket expressions look like.
TEST(DateFormatDetector, VerticalBarIsNotADigitOrSign)
{
    const TDateFormatDetector detector;
    EXPECT_EQ(detector.Detect("|5/04/2021"), "Cannot Detect");
    EXPECT_EQ(detector.Detect("2021-05-06 10:20:30|02:00"), "Cannot Detect");
}

// The points of "yyyy.mm.dd hh24:mi:ss.fff" are points, not any character.
TEST(DateFormatDetector, PointsInANameArePoints)
{
    const TDateFormatDetector detector;
    EXPECT_EQ(detector.Detect("2021.05.06 10:20:30.123"), "yyyy.mm.dd hh24:mi:ss.fff");
    EXPECT_EQ(detector.Detect("2021/05/06 10:20:30.123"), "Cannot Detect");
}

} // namespace
} // namespace tarnwick
