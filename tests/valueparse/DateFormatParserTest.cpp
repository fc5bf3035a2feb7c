/*
 * Unit tests for TPostgresDateFormatParser that run without a server, following the parser's
 * stages. ToTargetFormat and FormatChoices turn detector names into template choices, and
 * ToSqlFormat turns a choice and field type into the SQL template. PrepareValue rewrites each
 * value into text that template reads, while ParseDateTime and ReadDateTime read values locally.
 * Randomized tests cross-check each fixed layout against its format's expression and the canonical
 * text it produces. The rest covers column detection, the matchers that propose formats per field,
 * and translation of month names, designators and decimal points under a locale set by
 * TARNWICK_USE_LOCALE.
 */
#include "valueparse/DateFormatMatcher.h"
#include "valueparse/DateFormatParser.h"
#include "valueparse/ValueText.h"

#include "LocaleGuard.h"
#include "platform/Exception.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace tarnwick {
namespace {

// Gives month names and designators explicitly, so the fixture's results do not depend on the
// locale the tests run under; the locale tests below build their parsers without settings instead.
platform::LocaleSettings englishLocale()
{
    platform::LocaleSettings s;
    s.amDesignator = "AM";
    s.pmDesignator = "PM";
    s.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.longMonthNames = {"January", "February", "March", "April", "May", "June",
                        "July", "August", "September", "October", "November", "December"};
    return s;
}

// Arguments follow TDateTime's member order with microseconds last, so at(2021, 5, 6, 10, 20, 30,
// 450000) is 10:20:30.45. Omitted time parts are zero.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) { return {y, mo, d, h, mi, s, us}; }

// Returns the message of an Exception so tests can compare it as text. When nothing throws, "(no
// exception)" makes the comparison fail with a readable value. Exceptions of other types pass
// through.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(no exception)";
}

class PostgresParser : public ::testing::Test {
protected:
    // Each test gets a fresh parser with the English settings above.
    TPostgresDateFormatParser parser{englishLocale()};
};

TEST_F(PostgresParser, TargetFormatsAreTemplateSpellings)
{
    // A choice is the template spelling. Fractions of up to three digits map to MS and longer ones
    // to US, which is why PrepareValue cuts extra digits. A literal T, including the one in GMT,
    // is put in double quotes, the template's notation for literal text.
    EXPECT_EQ(parser.ToTargetFormat("yyyy-mm-dd hh24:mi:ss.fff"), "YYYY-MM-DD HH24:MI:SS.MS");
    EXPECT_EQ(parser.ToTargetFormat("yyyy-mm-dd hh24:mi:ss.fffffffff"), "YYYY-MM-DD HH24:MI:SS.US");
    EXPECT_EQ(parser.ToTargetFormat("yyyy-mm-ddThh24:mi:ss"), "YYYY-MM-DD\"T\"HH24:MI:SS");
    EXPECT_EQ(parser.ToTargetFormat("Excel Time"), "EXCEL TIME");
    EXPECT_EQ(parser.ToTargetFormat("dy, dd mon yyyy hh24:mi:ss TZR"), "DY, DD MON YYYY HH24:MI:SS TZR");
    EXPECT_EQ(parser.ToTargetFormat("dy mon dd yyyy hh24:mi:ss GMTTZR"), "DY MON DD YYYY HH24:MI:SS GM\"T\"TZR");
    // Converting a converted template changes nothing (ToSqlFormat converts what the field stores).
    for (const std::string& choice : parser.FormatChoices()) {
        // Auto Detect, ISODATE and the Excel choices are left out; the round trip is only checked
        // for the other choices.
        if (choice != "Auto Detect" && choice != "ISODATE" && choice.find("EXCEL") == std::string::npos) {
            EXPECT_EQ(parser.ToTargetFormat(choice), choice);
        }
    }
}

TEST_F(PostgresParser, ChoicesStartWithAutoDetectAndShareFractionSpellings)
{
    const auto& choices = parser.FormatChoices();
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices.front(), "Auto Detect");
    EXPECT_EQ(choices[1], "DD/MON/YYYY:HH24:MI:SS TZR");
    // The set's size equals the list's only when no choice appears twice.
    EXPECT_EQ(std::set<std::string>(choices.begin(), choices.end()).size(), choices.size());
    EXPECT_EQ(std::count(choices.begin(), choices.end(), "YYYY-MM-DD HH24:MI:SS.MS"), 1);
    // Each merged spelling appears once. The size check that follows counts 88 detector formats
    // plus Auto Detect, less two for three fraction spellings becoming MS and two for three
    // becoming US: 1 + 88 − 2 − 2 = 85.
    EXPECT_EQ(std::count(choices.begin(), choices.end(), "YYYY-MM-DD HH24:MI:SS.US"), 1);
    // .f, .ff and .fff are one choice; six, seven and nine f another.
    EXPECT_EQ(choices.size(), 1u + 88u - 2u - 2u);
    EXPECT_EQ(parser.DefaultFormat(), "YYYY-MM-DD HH24:MI:SS");
}

struct SqlFormatCase {
    const char* format;
    TFieldType type;
    const char* templ;
};

// For ftDateTime a zone field is dropped from the template, since PrepareValue removes the offset
// from the text. For ftTimeStampOffset, zone formats get kCanonicalZoneTemplate and formats
// without a zone keep their own template. Excel choices get a plain template chosen by field type.
// ISODATE and per-record detection get kCanonicalTemplate, matching the canonical text
// PrepareValue writes for them. A lower-case detector name is converted to its choice first.
TEST_F(PostgresParser, SqlTemplates)
{
    const SqlFormatCase cases[] = {
        {"YYYY-MM-DD HH24:MI:SSTZR", ftDateTime, "YYYY-MM-DD HH24:MI:SS"},
        {"DY, DD MON YYYY HH24:MI:SS TZR", ftDateTime, "DY, DD MON YYYY HH24:MI:SS"},
        {"YYYY-MM-DD\"T\"HH24:MI:SS", ftDateTime, "YYYY-MM-DD\"T\"HH24:MI:SS"},
        {"yyyy-mm-ddThh24:mi:ss", ftDateTime, "YYYY-MM-DD\"T\"HH24:MI:SS"},
        {"EXCEL DATETIME", ftDateTime, "YYYY-MM-DD HH24:MI:SS"},
        {"EXCEL DATE", ftDate, "YYYY-MM-DD"},
        {"EXCEL TIME", ftTime, "HH24:MI:SS"},
        {"ISODATE", ftDateTime, kCanonicalTemplate},
        {"detect per record", ftDateTime, kCanonicalTemplate},
        {"detect per record", ftTimeStampOffset, ""},
        {"YYYY-MM-DD HH24:MI:SSTZR", ftTimeStampOffset, kCanonicalZoneTemplate},
        {"YYYY-MM-DD\"T\"HH24:MI:SSZ", ftTimeStampOffset, kCanonicalZoneTemplate},
        {"YYYY-MM-DD HH24:MI:SS", ftTimeStampOffset, "YYYY-MM-DD HH24:MI:SS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parser.ToSqlFormat(c.format, c.type), c.templ) << c.format;
}

struct PrepareCase {
    const char* value;
    const char* format;
    TFieldType type;
    const char* prepared;
};

// With ftDateTime only the offset is removed, so "Thu May 06 10:20:30 +0000 2021" keeps both
// blanks around it and ends "10:20:30  2021". With ftTimeStampOffset the value is rewritten with
// six fractional digits and its offset. Fractions are cut, never rounded: ".123456789" becomes
// ".123456". Ambiguous per-record values read month first, so "03/04/2021" is 4 March, and the
// serial "44197.25" gives 06:00.
TEST_F(PostgresParser, PrepareValue)
{
    const PrepareCase cases[] = {
        {"", "YYYY-MM-DD", ftDateTime, ""},
        {"2021-05-06", "YYYY-MM-DD", ftDateTime, "2021-05-06"},
        // Spreadsheet serials, read with a decimal point.
        {"44197.5", "Excel DateTime", ftDateTime, "2021-01-01 12:00:00"},
        {"44197.5", "EXCEL DATETIME", ftDateTime, "2021-01-01 12:00:00"},
        {"0.25", "Excel Time", ftTime, "06:00:00"},
        {"44197", "EXCEL DATE", ftDate, "2021-01-01"},
        // Only the format's own offset goes; a year after it stays.
        {"2021-05-06 10:20:30+02:00", "YYYY-MM-DD HH24:MI:SSTZR", ftDateTime, "2021-05-06 10:20:30"},
        {"2021-05-06 10:20:30-0700", "yyyy-mm-dd hh24:mi:ssTZR", ftDateTime, "2021-05-06 10:20:30"},
        {"Thu May 06 10:20:30 +0000 2021", "DY MON DD HH24:MI:SS TZR YYYY", ftDateTime, "Thu May 06 10:20:30  2021"},
        {"Thu May 06 2021 10:20:30 GMT+0200", "DY MON DD YYYY HH24:MI:SS GM\"T\"TZR", ftDateTime,
         "Thu May 06 2021 10:20:30"},
        {"10/Oct/2000:13:55:36 -0700", "DD/MON/YYYY:HH24:MI:SS TZR", ftDateTime, "10/Oct/2000:13:55:36"},
        // A timestamp with time zone keeps the offset for the server to apply.
        {"2021-05-06 10:20:30+02:00", "YYYY-MM-DD HH24:MI:SSTZR", ftTimeStampOffset, "2021-05-06 10:20:30.000000+02:00"},
        {"2021-05-06T10:20:30Z", "YYYY-MM-DD\"T\"HH24:MI:SSZ", ftTimeStampOffset, "2021-05-06 10:20:30.000000+00:00"},
        // The server keeps microseconds: further digits are cut.
        {"2021-05-06 10:20:30.1234567", "YYYY-MM-DD HH24:MI:SS.US", ftDateTime, "2021-05-06 10:20:30.123456"},
        {"2021-05-06 10:20:30.123456789", "YYYY-MM-DD HH24:MI:SS.US", ftDateTime, "2021-05-06 10:20:30.123456"},
        {"2021-05-06 10:20:30.123456", "YYYY-MM-DD HH24:MI:SS.US", ftDateTime, "2021-05-06 10:20:30.123456"},
        // ISODate wrappers, in any letter case, with or without fractions.
        {"ISODate(\"2021-05-06T10:20:30Z\")", "ISODATE", ftDateTime, "2021-05-06 10:20:30.000000"},
        {"isodate(\"2021-05-06T10:20:30.123+02:00\")", "ISODate", ftDateTime, "2021-05-06 10:20:30.123000"},
        {"ISODate(\"2021-05-06T10:20:30.123+02:00\")", "ISODate", ftTimeStampOffset, "2021-05-06 10:20:30.123000+02:00"},
        // Every value by its own notation.
        {"13/04/2021", "detect per record", ftDateTime, "2021-04-13 00:00:00.000000"},
        {"03/04/2021", "Detect Per Record", ftDateTime, "2021-03-04 00:00:00.000000"},
        {"May 06 2021 10:20PM", "detect per record", ftDateTime, "2021-05-06 22:20:00.000000"},
        {"44197.25", "detect per record", ftDateTime, "2021-01-01 06:00:00.000000"},
        {"2021-05-06 10:20:30+02:00", "detect per record", ftDateTime, "2021-05-06 10:20:30.000000"},
        {"2021-05-06 10:20:30+02:00", "detect per record", ftTimeStampOffset, "2021-05-06 10:20:30.000000+02:00"},
        {"2021-05-06 10:20:30", "detect per record", ftTimeStampOffset, "2021-05-06 10:20:30.000000"},
        // A value that does not fit its format is left for the server to report.
        {"not a date", "YYYY-MM-DD HH24:MI:SSTZR", ftDateTime, "not a date"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parser.PrepareValue(c.value, c.format, c.type), c.prepared) << c.value << " / " << c.format;
}

TEST_F(PostgresParser, PrepareValueRejectsWhatNoFormatReads)
{
    // Per-record detection refuses a value it cannot read, whereas a value that does not fit a
    // fixed format is passed on, as the last PrepareValue case shows.
    EXPECT_EQ(messageOf([&] { parser.PrepareValue("hello", "detect per record"); }),
              "Cannot detect the date format of \"hello\"");
    // Serials are read as floating point with a decimal point only, so a comma is refused like a
    // letter.
    EXPECT_EQ(messageOf([&] { parser.PrepareValue("4419x", "Excel Date"); }), "'4419x' is not a valid floating point value");
    EXPECT_EQ(messageOf([&] { parser.PrepareValue("44197,5", "EXCEL DATETIME"); }),
              "'44197,5' is not a valid floating point value");
    EXPECT_EQ(messageOf([&] { parser.PrepareValue("ISODate(\"soon\")", "ISODATE"); }),
              "The date \"ISODate(\"soon\")\" is not in the format \"ISODate\"");
    // "2021-02-30" has a shape the detector reads; the refusal comes from building the date, not
    // from detection.
    EXPECT_EQ(messageOf([&] { parser.PrepareValue("2021-02-30", "detect per record"); }),
              "Invalid argument to date encode");
    // The designator expression takes any word; a zone name there is not dropped.
    EXPECT_EQ(messageOf([&] { parser.PrepareValue("06/19/1963 08:30:06 PST", "detect per record"); }),
              "\"PST\" is not an AM/PM designator");
}

struct ParseCase {
    const char* value;
    const char* format;
    TDateTime expected;
};

// Unlike PrepareValue, ParseDateTime builds the date itself. Time-only formats get the date
// 1900-01-01. So does text the format cannot read, or a name that is no format, without an
// exception; a readable text with an impossible date or time throws. Designators follow the
// twelve-hour rule: 12 PM is 12, 1 PM is 13, 12 AM is 0.
TEST_F(PostgresParser, ParseDateTime)
{
    const ParseCase cases[] = {
        {"19991231", "yyyymmdd", at(1999, 12, 31)},
        {"06/05/21", "dd/mm/yy", at(2021, 5, 6)},
        {"06/05/85", "dd/mm/yy", at(1985, 5, 6)},   // two-digit years as the server's templates read them
        {"12:30:00 PM", "hh24:mi:ss AM", at(1900, 1, 1, 12, 30)},
        {"01:30:00 PM", "hh24:mi:ss AM", at(1900, 1, 1, 13, 30)},
        {"12:15:00 AM", "hh24:mi:ss AM", at(1900, 1, 1, 0, 15)},
        {"2021-05-06 10:20:30.45", "yyyy-mm-dd hh24:mi:ss.ff", at(2021, 5, 6, 10, 20, 30, 450000)},
        {"2021-05-06 10:20:30.987654", "YYYY-MM-DD HH24:MI:SS.US", at(2021, 5, 6, 10, 20, 30, 987654)},
        {"2021-05-06 10:20:30.123", "YYYY-MM-DD HH24:MI:SS.MS", at(2021, 5, 6, 10, 20, 30, 123000)},
        {"06 May 2021", "dd mon yyyy", at(2021, 5, 6)},
        {"Thu May 06 10:20:30 +0000 2021", "dy mon dd hh24:mi:ss TZR yyyy", at(2021, 5, 6, 10, 20, 30)},
        {"44197.5", "Excel DateTime", at(2021, 1, 1, 12)},
        {"ISODate(\"2021-05-06T10:20:30Z\")", "ISODate", at(2021, 5, 6, 10, 20, 30)},
        {"not a date", "yyyy-mm-dd", at(1900, 1, 1)},
        {"2021-05-06", "no such format", at(1900, 1, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parser.ParseDateTime(c.value, c.format).ToText(), c.expected.ToText()) << c.value;
        // Millisecond is compared with the microseconds divided by 1000, so 987654 expects 987:
        // cut, not rounded.
        EXPECT_EQ(parser.ParseDateTime(c.value, c.format).Millisecond(), c.expected.Microsecond / 1000);
    }
    EXPECT_EQ(messageOf([&] { parser.ParseDateTime("2021-02-30", "yyyy-mm-dd"); }), "Invalid argument to date encode");
    EXPECT_EQ(messageOf([&] { parser.ParseDateTime("24:00:00", "hh24:mi:ss"); }), "Invalid argument to time encode");
}

// ReadDateTime tells a text that is 1 January 1900 (through the fixed layout or
// the expression) from one its format does not read, which ParseDateTime
// answers with that same date.
TEST_F(PostgresParser, ReadDateTimeHasNoFallbackDate)
{
    // These rows show the expression path. "1900-1-1" with one-digit parts and " 1900-01-01" with
    // a leading blank both read. A longer text with a time and offset, other separators, and an
    // empty text give nullopt.
    const TResolvedDateFormat day = parser.Resolve("yyyy-mm-dd");
    for (const char* value : {"1900-01-01", "1900-1-1", " 1900-01-01"})
        EXPECT_EQ(parser.ReadDateTime(value, day), std::optional(at(1900, 1, 1))) << value;
    for (const char* value : {"2021-03-04T05:06:07+05:30", "01.01.1900", ""})
        EXPECT_EQ(parser.ReadDateTime(value, day), std::nullopt) << value;
    // Resolve accepts an unknown name; ReadDateTime then answers nullopt, where ParseDateTime gave
    // 1900-01-01.
    EXPECT_EQ(parser.ReadDateTime("1900-01-01", parser.Resolve("no such format")), std::nullopt);
}

// Texts that fit a format's fixed layout are read without its expression; a
// leading blank never fits a layout and is trimmed before the expression, so
// " " + text shows what the expression reads. Random digits reach the ranges'
// edges (month 00 and 13, hour 24 and 25, second 60, 30 February). The text
// prepared for the server's own conversion stays as it is either way.
TEST_F(PostgresParser, FixedLayoutsReadExactlyAsTheirExpressions)
{
    // Success and failure become one string, so the comparison below also requires the same error
    // message from both paths.
    auto outcome = [&](const std::string& value, const TResolvedDateFormat& format) {
        try {
            return parser.ParseDateTime(value, format).ToText();
        } catch (const Exception& e) {
            return "throws " + e.message();
        }
    };
    std::set<std::string> shapes;
    // A fixed seed makes every run try the same digits, so a failure can be reproduced.
    std::mt19937 random(20261213);
    for (const TDateFormatPattern& pattern : parser.Detector().FormatPatterns()) {
        if (!pattern.Layout)
            continue;
        // The shape has 9 in each digit place and the layout's own separators elsewhere, as the
        // expected entries below show. Only the 9s are replaced, so every value keeps the layout's
        // exact shape.
        const std::string shape = pattern.Layout->Shape();
        shapes.insert(pattern.Name + " " + shape);
        const TResolvedDateFormat format = parser.Resolve(pattern.Name);
        for (int n = 0; n < 3000; ++n) {
            std::string value = shape;
            for (char& c : value) {
                if (c == '9')
                    c = static_cast<char>('0' + random() % 10);
            }
            // ASSERT stops at the first mismatch instead of reporting thousands of failures for
            // one layout.
            ASSERT_EQ(outcome(value, format), outcome(" " + value, format)) << pattern.Name << ": " << value;
            // The text for the server's conversion: nothing to cut from a text in a fixed layout.
            ASSERT_EQ(parser.PrepareValue(value, pattern.Name), valuetext::Trim(parser.PrepareValue(" " + value, pattern.Name)))
                << pattern.Name << ": " << value;
        }
    }
    // These entries prove that common formats do have a layout, so the loop above did real work
    // for them.
    for (const char* expected : {"yyyy-mm-dd hh24:mi:ss 9999-99-99 99:99:99", "yyyy-mm-dd 9999-99-99",
                                 "yyyy-mm-ddThh24:mi:ss.fff 9999-99-99T99:99:99.999", "yyyymmddhh24miss 99999999999999",
                                 "hh24:mi:ss 99:99:99", "dd.mm.yyyy 99.99.9999"})
        EXPECT_TRUE(shapes.count(expected)) << expected;
    // Month names, zones, designators, two-digit years and serials are left to the expression.
    for (const TDateFormatPattern& pattern : parser.Detector().FormatPatterns()) {
        for (const char* name : {"dd mon yyyy", "mm/dd/yy hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR",
                                 "yyyy-mm-dd hh24:mi:ss UTC", "hh24:mi:ss AM", "yyyymmdd", "Excel Date"}) {
            if (pattern.Name == name) {
                EXPECT_FALSE(pattern.Layout) << name;
            }
        }
    }
}

// A layout that is the beginning of the canonical text "yyyy-mm-dd
// hh:mi:ss.ffffff" gives a text that fits it and holds a real date-time as
// that text's beginning: the check answers as reading and validating the
// parts does, and the text it gives is theirs. Random digits reach the
// ranges' edges; near misses put a byte just outside the digits, a blank, a
// line feed, a byte of UTF-8 or another separator in each place, or cut or
// lengthen the text.
TEST_F(PostgresParser, ACanonicalLayoutsTextIsItsOwnCanonicalText)
{
    // Names of the layouts that are canonical starts, compared with the expected set at the end.
    std::set<std::string> canonical;
    std::mt19937 random(20261214);
    for (const TDateFormatPattern& pattern : parser.Detector().FormatPatterns()) {
        if (!pattern.Layout)
            continue;
        const TFixedDateLayout& layout = *pattern.Layout;
        const TResolvedDateFormat format = parser.Resolve(pattern.Name);
        // Position of the pattern in the list, found by pointer difference; this relies on
        // FormatPatterns being contiguous storage, as its .data() shows.
        const auto index = static_cast<std::size_t>(&pattern - parser.Detector().FormatPatterns().data());
        // CanonicalLayout is checked only when this pattern is the resolved format's first
        // candidate. It must then point at this layout when the layout is a canonical start, and
        // be null otherwise.
        if (!format.Indexes.empty() && format.Indexes.front() == index) {
            EXPECT_EQ(format.CanonicalLayout, layout.IsCanonicalStart() ? &layout : nullptr) << pattern.Name;
        }
        if (!layout.IsCanonicalStart())
            continue;
        canonical.insert(pattern.Name);
        const std::string shape = layout.Shape();
        // The reference answer: Read splits the text into parts and IsValid checks their ranges.
        // CanonicalText must fit exactly when both succeed, and then fill its buffer with the same
        // text ToText gives.
        auto check = [&](const std::string& value) {
            std::optional<std::string> read;
            if (TDateTime parts; layout.Read(value, parts) && parts.IsValid())
                read = parts.ToText();
            TFixedDateLayout::TCanonicalText text;
            const bool fits = layout.CanonicalText(value, text);
            ASSERT_EQ(fits, read.has_value()) << pattern.Name << ": " << value;
            if (fits) {
                // All sizeof text bytes are compared, so CanonicalText must fill every byte of its
                // buffer.
                ASSERT_EQ(std::string(text, sizeof text), *read) << pattern.Name << ": " << value;
            }
        };
        for (int n = 0; n < 3000; ++n) {
            std::string value = shape;
            for (char& c : value) {
                if (c == '9')
                    c = static_cast<char>('0' + random() % 10);
            }
            check(value);
            std::string missed = value;
            // One byte at a random place is replaced by one of the nine characters listed. Where a
            // digit lands on a digit the value stays well formed, and check compares both paths
            // either way.
            missed[random() % missed.size()] = "/: \n\xC3-.T0"[random() % 9];
            check(missed);
            // These two probe the length bounds: check compares both paths on a text one byte
            // short and one digit long.
            check(value.substr(0, value.size() - 1));
            check(value + "0");
        }
    }
    // Exactly these seven formats are canonical starts; gaining or losing one changes the set.
    EXPECT_EQ(canonical, (std::set<std::string>{"yyyy-mm-dd", "yyyy-mm-dd hh24:mi", "yyyy-mm-dd hh24:mi:ss",
                                                "yyyy-mm-dd hh24:mi:ss.f", "yyyy-mm-dd hh24:mi:ss.ff",
                                                "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh24:mi:ss.ffffff"}));
}

// DetectColumnFormat keeps the first format in trial order that every non-empty sample fits. Month
// first fails on 13, so with "03/04/2021" and "13/04/2021" day first wins in either row order.
// With "03/04" and "05/04" both fit, and month first comes first.
TEST_F(PostgresParser, ColumnFormatIsTheFirstFormatEverySampleMatches)
{
    // Day first is proved by the first value; a later ambiguous value does not undo it.
    EXPECT_EQ(parser.DetectColumnFormat({{"13/04/2021"}, {"03/04/2021"}}, 0), "DD/MM/YYYY");
    EXPECT_EQ(parser.DetectColumnFormat({{"03/04/2021"}, {"13/04/2021"}}, 0), "DD/MM/YYYY");
    EXPECT_EQ(parser.DetectColumnFormat({{"03/04/2021"}, {"05/04/2021"}}, 0), "MM/DD/YYYY");
    // The column index picks the second field. "" and "n/a" are skipped, not counted as failures,
    // unlike "hello" in the next row.
    EXPECT_EQ(parser.DetectColumnFormat({{"x", "2021-05-06"}, {"y", ""}, {"z", "n/a"}}, 1), "YYYY-MM-DD");
    EXPECT_EQ(parser.DetectColumnFormat({{"2021-05-06"}, {"hello"}}, 0), "CANNOT DETECT");
    // With nothing to detect from the answer is DefaultFormat, not CANNOT DETECT. That covers only
    // empty or N/A samples, no rows, and a column past the row's end.
    EXPECT_EQ(parser.DetectColumnFormat({{""}, {"N/A"}}, 0), parser.DefaultFormat());
    EXPECT_EQ(parser.DetectColumnFormat({}, 0), parser.DefaultFormat());
    EXPECT_EQ(parser.DetectColumnFormat({{"2021-05-06"}}, 3), parser.DefaultFormat());
    // The Raw form answers with the detector's own name, and with CANNOT DETECT for no rows, where
    // the other form gives the default.
    EXPECT_EQ(parser.DetectColumnFormatRaw({{"2021-05-06 10:20:30.123"}}, 0), "yyyy-mm-dd hh24:mi:ss.fff");
    EXPECT_EQ(parser.DetectColumnFormatRaw({}, 0), "CANNOT DETECT");
    // DetectTargetFormat falls back to the default for text no format reads.
    EXPECT_EQ(parser.DetectTargetFormat("hello"), parser.DefaultFormat());
    EXPECT_EQ(parser.DetectTargetFormat("2021-05-06T10:20:30"), "YYYY-MM-DD\"T\"HH24:MI:SS");
}

// The table matcher's predicate decides which fields get a proposal. The file matcher proposes for
// any field, but gives none for a serial ("44197") or a six-digit yyyymm ("202001"). A plain
// TDateFormatMatcher proposes nothing and offers no choices.
TEST(DateFormatMatchers, ProposeFormatsOnlyForDateFields)
{
    TPostgresDateFormatParser parser{englishLocale()};
    const TSampleRows rows = {{"2021-05-06", "44197", "202001"}};
    TTableDateFormatMatcher table(&parser, [](const std::string& name) { return name == "created"; });
    EXPECT_EQ(MatchFieldFormat(table, "created", 0, rows), "YYYY-MM-DD");
    EXPECT_EQ(MatchFieldFormat(table, "name", 0, rows), "");
    EXPECT_EQ(GetFormatChoices(table), parser.FormatChoices());

    TFileDateFormatMatcher file(&parser);
    EXPECT_EQ(MatchFieldFormat(file, "any", 0, rows), "YYYY-MM-DD");
    EXPECT_EQ(MatchFieldFormat(file, "any", 1, rows), "");   // spreadsheet number
    EXPECT_EQ(MatchFieldFormat(file, "any", 2, rows), "");   // yyyymm

    TDateFormatMatcher none;
    EXPECT_EQ(MatchFieldFormat(none, "created", 0, rows), "");
    EXPECT_TRUE(GetFormatChoices(none).empty());
}

// Locales: German and French month names, designators the locale lacks, decimal commas.
TEST(DateFormatLocale, GermanMonthNamesBecomeEnglish)
{
    // With no settings given, the parser takes month names from the locale set here. Local names
    // become lower-case English abbreviations whatever their case: "Mai" gives "may" and "MÄR"
    // gives "mar".
    TARNWICK_USE_LOCALE(locale, "de_DE.UTF-8");
    TPostgresDateFormatParser parser;
    EXPECT_EQ(parser.PrepareValue("06 Mai 2021", "DD MON YYYY"), "06 may 2021");
    EXPECT_EQ(parser.PrepareValue("06 März 2021", "DD MON YYYY"), "06 mar 2021");
    EXPECT_EQ(parser.PrepareValue("06 MÄR 2021", "DD MON YYYY"), "06 mar 2021");
    // ParseDateTime translates too: "Dez" reads as December.
    EXPECT_EQ(parser.ParseDateTime("06 Dez 2021", "dd mon yyyy").ToText(), at(2021, 12, 6).ToText());
    // A month name stays untouched where the format has none.
    EXPECT_EQ(parser.PrepareValue("2021-05-06", "YYYY-MM-DD"), "2021-05-06");
}

// Under this locale the AM text is empty. An empty designator must never match, or every text
// would contain it, so "PM" and the plain time pass through unchanged.
TEST(DateFormatLocale, EmptyDesignatorsAreNeverFound)
{
    TARNWICK_USE_LOCALE(locale, "de_DE.UTF-8");
    TPostgresDateFormatParser parser;
    EXPECT_EQ(parser.Translator().AmText(), "");
    EXPECT_FALSE(parser.Translator().HasLocalAmPm("12:30:00 PM"));
    EXPECT_EQ(parser.Translator().TranslateAmPm("12:30:00"), "12:30:00");
    EXPECT_EQ(parser.PrepareValue("12:30:00 PM", "HH24:MI:SS AM"), "12:30:00 PM");
    EXPECT_EQ(parser.PrepareValue("12:30:00", "HH24:MI:SS"), "12:30:00");

    // Default LocaleSettings hold no names, so the translator finds and changes nothing.
    platform::LocaleSettings noNames;   // no designators and no month names at all
    TDateLocaleTranslator translator(noNames);
    EXPECT_FALSE(translator.HasLocalMonthName("06 May 2021"));
    EXPECT_EQ(translator.TranslateMonthNames("06 May 2021"), "06 May 2021");
}

// Serials take a point even under a locale that writes decimals with a comma, and the comma is
// refused as in the fixture tests.
TEST(DateFormatLocale, GermanSpreadsheetSerialsReadWithAPoint)
{
    TARNWICK_USE_LOCALE(locale, "de_DE.UTF-8");
    TPostgresDateFormatParser parser;
    EXPECT_EQ(parser.PrepareValue("44197.5", "EXCEL DATETIME"), "2021-01-01 12:00:00");
    EXPECT_EQ(messageOf([&] { parser.PrepareValue("44197,5", "EXCEL DATETIME"); }),
              "'44197,5' is not a valid floating point value");
}

// French abbreviations with their trailing point, capitalized ones and full names all map to
// English abbreviations. Per-record detection translates before detecting, so "3 mars 2021" reads
// as 3 March.
TEST(DateFormatLocale, FrenchMonthNamesBecomeEnglish)
{
    TARNWICK_USE_LOCALE(locale, "fr_FR.UTF-8");
    TPostgresDateFormatParser parser;
    EXPECT_EQ(parser.PrepareValue("06 févr. 2021", "DD MON YYYY"), "06 feb 2021");
    EXPECT_EQ(parser.PrepareValue("06 FÉVR. 2021", "DD MON YYYY"), "06 feb 2021");
    EXPECT_EQ(parser.PrepareValue("1 juin 2021", "DD MON YYYY"), "1 jun 2021");
    EXPECT_EQ(parser.PrepareValue("14 juillet 2021", "DD MON YYYY"), "14 jul 2021");
    EXPECT_EQ(parser.PrepareValue("15 août 2021", "DD MON YYYY"), "15 aug 2021");
    EXPECT_EQ(parser.PrepareValue("3 mars 2021", "detect per record"), "2021-03-03 00:00:00.000000");
    // MonthNamesToNumbers replaces a name by its month number, 12 for "déc.".
    EXPECT_EQ(parser.Translator().MonthNamesToNumbers("déc."), "12");
}

// Designators from explicit settings become AM and PM, matched without regard to case, so "VORM."
// still gives AM. ParseDateTime applies them: 01:30 "nachm." is 13:30.
TEST(DateFormatLocale, LocalDesignatorsBecomeAmPm)
{
    platform::LocaleSettings s;
    s.amDesignator = "vorm.";
    s.pmDesignator = "nachm.";
    TPostgresDateFormatParser parser(s);
    EXPECT_EQ(parser.PrepareValue("01:30:00 nachm.", "HH24:MI:SS AM"), "01:30:00 PM");
    EXPECT_EQ(parser.PrepareValue("01:30:00 VORM.", "HH24:MI:SS AM"), "01:30:00 AM");
    EXPECT_EQ(parser.ParseDateTime("01:30:00 nachm.", "hh24:mi:ss AM").ToText(), at(1900, 1, 1, 13, 30).ToText());
}

} // namespace
} // namespace tarnwick
