/*
 * Tests TNumberFormatParser: DetectNumberFormat picks a notation for a text from the parser's
 * decimal separator, and ConvertNumber rewrites a text in that notation as a number with a decimal
 * point for the "DB" and "SQL" targets. When a text does not fit the field's notation,
 * ConvertNumber throws Exception with a fixed message. The free helpers DecimalPlaces,
 * IntegerText, ReadSimpleDecimal and ReadYesNo are checked against tables, against each other and
 * against random texts. The locale test uses LocaleGuard so that parsers built without a separator
 * run under a real process locale.
 */
#include "valueparse/NumberFormatParser.h"

#include "LocaleGuard.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tarnwick {
namespace {

// One table row: the text, the separator handed to the parser, the notation detection must find,
// and the text that both targets must produce.
struct NumberCase {
    const char* text;
    const char* decimalSeparator;
    TNumberFormat format;
    const char* converted;
};

// Names the case in the test's name by what it reads, not by its bytes.
void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << '"' << c.text << "\" with decimal separator \"" << c.decimalSeparator << '"';
}

// Parameterised fixture; each NumberCase in the instantiation below becomes its own test.
class NumberTable : public ::testing::TestWithParam<NumberCase> {};

// Both targets give a number with a decimal point: a literal, too, must not
// carry the locale's decimal comma.
TEST_P(NumberTable, DetectsAndConvertsForBothTargets)
{
    const NumberCase& c = GetParam();
    const TNumberFormatParser parser(c.decimalSeparator);
    const TNumberFormat format = parser.DetectNumberFormat(c.text);
    // Comparing names rather than enum values makes a failure print readable notations.
    EXPECT_EQ(NumberFormatName(format), NumberFormatName(c.format)) << c.text;
    // Converts with the detected format, not c.format, so a wrong detection also shows up in the
    // converted text.
    EXPECT_EQ(parser.ConvertNumber(c.text, format, "DB"), c.converted) << c.text;
    EXPECT_EQ(parser.ConvertNumber(c.text, format, "SQL"), c.converted) << c.text;
}

// Worked examples: "1,234" with "." is read as grouping, so nfNormal gives "1234", while with ","
// it is nfNethedland and gives "1.234". "1.234,56-" moves its trailing minus to the front. "1E5"
// and lowercase "ff" pass through unchanged as nfNormal, and an empty text stays empty. Sixteen
// hex digits fill 64 bits, so "FFFFFFFFFFFFFFFF" is expected as "-1".
INSTANTIATE_TEST_SUITE_P(
    Examples, NumberTable,
    ::testing::Values(
        NumberCase{"1,5", ".", nfNethedland, "1.5"},
        NumberCase{"1,5", ",", nfNethedland, "1.5"},
        NumberCase{"1.234,56-", ".", nfNethedland, "-1234.56"},
        NumberCase{"1,234", ".", nfNormal, "1234"},
        NumberCase{"1,234", ",", nfNethedland, "1.234"},
        NumberCase{"0,234", ".", nfNethedland, "0.234"},
        NumberCase{"-0,234", ".", nfNethedland, "-0.234"},
        NumberCase{"1.234,567", ".", nfNethedland, "1234.567"},
        NumberCase{"7,654,321", ".", nfNormal, "7654321"},
        NumberCase{"98,765.43", ".", nfNormal, "98765.43"},
        NumberCase{"98,765.43", ",", nfNormal, "98765.43"},
        NumberCase{"FF", ".", nfHex, "255"},
        NumberCase{"7FFFFFFFFFFFFFFF", ".", nfHex, "9223372036854775807"},
        NumberCase{"FFFFFFFFFFFFFFFF", ".", nfHex, "-1"},
        NumberCase{"1E5", ".", nfNormal, "1E5"},
        NumberCase{"2E10", ".", nfNormal, "2E10"},
        NumberCase{"1e5", ".", nfNormal, "1e5"},
        NumberCase{"ff", ".", nfNormal, "ff"},
        NumberCase{"YES", ".", nfBoolean, "1"},
        NumberCase{"Yes", ".", nfBoolean, "1"},
        NumberCase{"yes", ".", nfBoolean, "1"},
        NumberCase{"No", ".", nfBoolean, "0"},
        NumberCase{"否", ".", nfBoolean, "0"},
        NumberCase{"是", ".", nfBoolean, "1"},
        NumberCase{"1", ".", nfNormal, "1"},
        NumberCase{"0", ".", nfNormal, "0"},
        NumberCase{"$1200.50", ".", nfDollar, "1200.50"},
        NumberCase{"US$1,200", ".", nfDollar, "1200"},
        NumberCase{"US$1,200.50", ".", nfDollar, "1200.50"},
        NumberCase{"NumberInt(7)", ".", nfNumberInt, "7"},
        NumberCase{"NumberLong(\"42\")", ".", nfNumberLong, "42"},
        NumberCase{"'3.5'", ".", nfNormal, "3.5"},
        NumberCase{"'3,5'", ".", nfNethedland, "3.5"},
        NumberCase{"", ".", nfNormal, ""},
        NumberCase{"2.5", ",", nfNormal, "2.5"}));

// Returns the message of an Exception or "(no exception)", so a missing throw fails the comparison
// visibly. Other exception types propagate and fail the test.
std::string messageOf(const TNumberFormatParser& parser, const char* text, TNumberFormat format)
{
    try {
        parser.ConvertNumber(text, format, "DB");
    } catch (const Exception& e) {
        return e.message();
    }
    return "(no exception)";
}

// A field's notation is fixed by its first value; a later value converts only when
// it is written in that notation, and is otherwise a record error, never another number.
TEST(NumberFormatParser, LaterValuesMustFitTheFieldsNotation)
{
    const TNumberFormatParser parser(".");
    struct Later {
        const char* first;
        const char* later;
        const char* converted;   // nullptr: refused
    };
    // A "1,5" field accepts "2" and "1.234.567,5", but refuses "2.5" and "1.234". A "1,234" field
    // accepts "true" as 1, and a dollar field accepts plain and "US$" amounts. An empty later
    // value stays empty.
    const Later cases[] = {
        {"1,5", "2.5", nullptr},   // would be 25
        {"1,5", "1.234", nullptr},   // a single point could be a decimal point
        {"1,5", "2", "2"},
        {"1,5", "3,75", "3.75"},
        {"1,5", "1.234.567,5", "1234567.5"},
        {"FF", "10", nullptr},   // would be 16
        {"FF", "1A", "26"},
        {"1,234", "1,5", nullptr},   // would be 15
        {"1,234", "2.5", "2.5"},
        {"1,234", "FF", nullptr},
        {"1,234", "true", "1"},
        {"yes", "1", "1"},
        {"yes", "N", "0"},
        {"yes", "2", nullptr},   // would be false
        {"yes", "maybe", nullptr},
        {"$5", "12.50", "12.50"},
        {"$5", "US$1,000,000", "1000000"},
        {"$5", "1,5", nullptr},
        {"NumberInt(7)", "8", "8"},
        {"NumberLong(1)", "NumberLong(\"9007199254740993\")", "9007199254740993"},
        {"NumberInt(7)", "NumberInt(x)", nullptr},
        {"1,5", "", ""},
    };
    for (const Later& c : cases) {
        // Each case detects the notation from its first value only; the later value is then
        // converted under that notation.
        const TNumberFormat format = parser.DetectNumberFormat(c.first);
        if (c.converted) {
            EXPECT_EQ(parser.ConvertNumber(c.later, format, "DB"), c.converted) << c.first << " then " << c.later;
        } else {
            // The refusal message quotes the later text and names the field's notation.
            EXPECT_EQ(messageOf(parser, c.later, format),
                      "TNumberFormatParser.ConvertNumber: \"" + std::string(c.later) + "\" is not a number in the notation " +
                          NumberFormatName(format) + " of its field")
                << c.first << " then " << c.later;
        }
    }
}

TEST(NumberFormatParser, HexBeyondSixtyFourBitsIsRefused)
{
    const TNumberFormatParser parser(".");
    // Seventeen hex digits exceed 64 bits. This refusal has a different message, which quotes the
    // text with a '$' in front.
    EXPECT_EQ(messageOf(parser, "1FFFFFFFFFFFFFFFF", nfHex), "'$1FFFFFFFFFFFFFFFF' is not a valid integer value");
}

// The yes/no words mean the same on every path: the word reader, a boolean field
// and a field whose first value was a plain number.
TEST(NumberFormatParser, YesNoWordsReadTheSameOnEveryPath)
{
    const TNumberFormatParser parser(".");
    // Each word is checked on three paths: ReadYesNo, ConvertNumber on an nfBoolean field, and on
    // an nfNormal field. " No " shows that surrounding spaces are accepted.
    const std::pair<const char*, bool> words[] = {{"true", true},  {"Y", true},  {"yes", true},  {"是", true}, {"1", true},
                                                  {"FALSE", false}, {"n", false}, {" No ", false}, {"否", false}, {"0", false}};
    for (const auto& [word, value] : words) {
        ASSERT_TRUE(TNumberFormatParser::ReadYesNo(word).has_value()) << word;
        EXPECT_EQ(*TNumberFormatParser::ReadYesNo(word), value) << word;
        const char* expected = value ? "1" : "0";
        EXPECT_EQ(parser.ConvertNumber(word, nfBoolean, "SQL"), expected) << word;
        // A plain-number field also turns yes/no words into "1" or "0" instead of refusing them.
        EXPECT_EQ(parser.ConvertNumber(word, nfNormal, "SQL"), expected) << word;
    }
    // Neither "null" nor the empty text is a yes/no word, and a boolean field refuses "null" with
    // the usual message.
    EXPECT_FALSE(TNumberFormatParser::ReadYesNo("null").has_value());
    EXPECT_FALSE(TNumberFormatParser::ReadYesNo("").has_value());
    EXPECT_EQ(messageOf(parser, "null", nfBoolean),
              "TNumberFormatParser.ConvertNumber: \"null\" is not a number in the notation nfBoolean of its field");
}

// What an integer or numeric(p,s) column is checked against: the decimal
// places a plain number needs, and a whole number written as an integer.
TEST(NumberFormatParser, DecimalPlacesAndIntegerText)
{
    struct Case {
        const char* plain;
        long places;
        const char* integer;   // IntegerText with at most 19 digits
    };
    // DecimalPlaces counts the places the value needs after trailing zeros go, with the exponent
    // applied. For example, "1200e-2" is 12, giving 0 places and "12", while "1230e-2" is 12.3,
    // giving 1 place and no integer. "9.2e18" has 19 digits and fits; "1e19" has 20 and yields "".
    // Exponents too large for any integer still give a result: 0 places, and "0" for a zero
    // mantissa.
    const Case cases[] = {
        {"12.50", 1, ""},          {"0.1", 1, ""},        {"1.5e-7", 8, ""},        {"12.0", 0, "12"},
        {"1.5e3", 0, "1500"},      {"1200e-2", 0, "12"},  {"1230e-2", 1, ""},       {"-0.0", 0, "0"},
        {"+7", 0, "7"},            {"5.", 0, "5"},        {".5", 1, ""},            {"-0.05E+1", 1, ""},
        {"9.2e18", 0, "9200000000000000000"},             {"1e19", 0, ""},          {"1e-400", 400, ""},
        {"1e99999999999999999999", 0, ""},                {"0e-99999999999999999999", 0, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalPlaces(c.plain), c.places) << c.plain;
        EXPECT_EQ(IntegerText(c.plain, 19), c.integer) << c.plain;
    }
}

// Places of a number without exponent are counted without its parts; "e0"
// leaves the value as it is and sends the text through the parts, so both
// must agree, also for texts that are no plain number.
TEST(NumberFormatParser, DecimalPlacesWithoutExponentAgreeWithTheParts)
{
    struct Case {
        const char* plain;
        long places;
    };
    // Trailing zeros are dropped ("100.000" gives 0, "0.050" gives 2, "007.10" gives 1). Malformed
    // texts still get a count, taken after the first point: "1.2.3" gives 2, "12a.5" gives 1, and
    // "1.5 " gives 2.
    const Case cases[] = {
        {"0", 0},        {"2640488.88", 2}, {"100.000", 0}, {"0.050", 2},  {"-.0", 0},        {"007.10", 1},
        {"+12.345", 3},  {"-0.0001", 4},    {"5.", 0},      {".", 0},      {"", 0},           {"-", 0},
        {"1.2.3", 2},    {"1.20.30", 3},    {"12a.5", 1},   {"1,234.5", 1}, {"--1.5", 1},     {"1.5 ", 2},
        {"0.00000000000000000001", 20},     {"1000000000000000000000.5", 1}, {"+.", 0},    {"1e", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalPlaces(c.plain), c.places) << c.plain;
        // Appending "e0" must not change the count, including for the malformed texts above.
        EXPECT_EQ(DecimalPlaces(c.plain), DecimalPlaces(std::string(c.plain) + "e0")) << c.plain;
    }
    std::mt19937 random(20261213);
    for (int n = 0; n < 20000; ++n) {
        // Random texts: an optional minus, up to five digits, a point three times in four, then up
        // to five fraction digits.
        std::string plain = random() % 3 == 0 ? "-" : "";
        for (int k = static_cast<int>(random() % 6); k > 0; --k)
            plain += static_cast<char>('0' + random() % 10);
        if (random() % 4 != 0)
            plain += '.';
        for (int k = static_cast<int>(random() % 6); k > 0; --k)
            plain += random() % 2 == 0 ? '0' : static_cast<char>('0' + random() % 10);
        ASSERT_EQ(DecimalPlaces(plain), DecimalPlaces(plain + "e0")) << plain;
    }
}

// The one-pass reading of a simple decimal: the shape "-"? digits ("." digits)?
// and DecimalPlaces of it, over a table and random texts of digits, signs and points.
TEST(NumberFormatParser, ASimpleDecimalIsReadWithItsPlacesInOnePass)
{
    // Reference shape: an optional '-', a non-empty run of digits, and optionally a point followed
    // by a non-empty run of digits. So "5.", ".5", "+5", "-" and "1.2.3" are not simple.
    const auto shape = [](const std::string& text) {
        std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
        const std::size_t point = text.find('.');
        const std::string whole = text.substr(i, point == std::string::npos ? std::string::npos : point - i);
        const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
        const auto digits = [](const std::string& part) {
            return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
        };
        return digits(whole) && (point == std::string::npos || digits(fraction));
    };
    // For simple texts, Point must report whether a point is present and Places must equal
    // DecimalPlaces; for other texts only the Simple flag is compared.
    const auto check = [&](const std::string& text) {
        const TSimpleDecimal read = ReadSimpleDecimal(text);
        ASSERT_EQ(read.Simple, shape(text)) << text;
        if (!read.Simple)
            return;
        ASSERT_EQ(read.Point, text.find('.') != std::string::npos) << text;
        ASSERT_EQ(read.Places, DecimalPlaces(text)) << text;
    };
    for (const char* text : {"0", "12.50", "-0.0", "100.000", "007.10", "2640488.88", "-", "", ".", "5.", ".5", "+5",
                             "-.5", "1.2.3", "1e5", "1.5e-7", " 1", "1 ", "--1", "1,5", "0.00000000000000000001"})
        check(text);
    std::mt19937 random(20261214);
    // Extra zeros weight the random texts toward digits. Subtracting one from sizeof drops the
    // terminating NUL from the choice.
    const char alphabet[] = "0123456789000.-+e ";
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        for (int k = static_cast<int>(random() % 8); k > 0; --k)
            text += alphabet[random() % (sizeof alphabet - 1)];
        check(text);
    }
}

// Quotation marks count only when they enclose the whole text: no number is
// taken out of a longer text.
TEST(NumberFormatParser, OnlyWhollyQuotedTextsAreDequoted)
{
    const TNumberFormatParser parser(".");
    EXPECT_EQ(parser.ConvertNumber("'3.5'", nfNormal, "DB"), "3.5");
    EXPECT_EQ(parser.ConvertNumber("\"4\"", nfNormal, "DB"), "4");
    // A quote that does not span the whole text is kept, and the text passes through unchanged
    // under nfNormal.
    EXPECT_EQ(parser.ConvertNumber("'5' apples", nfNormal, "DB"), "'5' apples");
    // Under nfUndefined, a partly quoted text is refused by throwing.
    EXPECT_THROW(parser.ConvertNumber("'1,5' or 2", nfUndefined, "DB"), Exception);
    // The same rule holds for the quoted argument inside NumberInt(...).
    EXPECT_FALSE(parser.FitsFormat("NumberInt('7' days)", nfNumberInt));
}

TEST(NumberFormatParser, DecimalSeparatorComesFromTheLocale)
{
    {
        TARNWICK_USE_LOCALE(locale, "de_DE.UTF-8");
        // A parser built without a separator is expected to report the locale's decimal comma
        // here.
        const TNumberFormatParser parser;
        EXPECT_EQ(parser.DecimalSeparator(), ",");
        EXPECT_EQ(parser.DetectNumberFormat("1,234"), nfNethedland);
        // nfUndefined makes ConvertNumber detect the notation itself; under a comma locale "1,234"
        // is a decimal, so it gives "1.234".
        EXPECT_EQ(parser.ConvertNumber("1,234", nfUndefined, "SQL"), "1.234");
        // A "US$" amount still reads its comma as grouping under a comma locale.
        EXPECT_EQ(parser.ConvertNumber("US$1,200", nfUndefined, "SQL"), "1200");
    }
    {
        TARNWICK_USE_LOCALE(locale, "fr_FR.UTF-8");
        const TNumberFormatParser parser;
        EXPECT_EQ(parser.DecimalSeparator(), ",");
        EXPECT_EQ(parser.ConvertNumber("1,5", nfUndefined, "SQL"), "1.5");
        EXPECT_EQ(parser.ConvertNumber("2.5", nfUndefined, "SQL"), "2.5");
    }
    // Both guards have been destroyed here and the locale is back to "C", so the separator is "."
    // and "1,234" reads as grouping.
    const TNumberFormatParser parser;
    EXPECT_EQ(parser.DecimalSeparator(), ".");
    EXPECT_EQ(parser.DetectNumberFormat("1,234"), nfNormal);
}

} // namespace
} // namespace tarnwick
