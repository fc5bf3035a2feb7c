/*
 * Checks that decodeText turns the same text into identical UTF-8 from UTF-8 with or without a
 * BOM, from Windows-1252, and from little- or big-endian UTF-16 with or without a BOM. It also
 * covers the line-by-line Windows-1252 fallback, where UTF-8 validation stops, and UTF-16
 * surrogate handling. The second argument of utf8ToUtf16 and utf16ToUtf8 is true for big-endian.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace tarnwick::platform;

TEST(TextCodec, DecodesEveryInputEncodingToTheSameText)
{
    const std::string expected = "Saint-\xC3\x89tienne \xE2\x82\xAC";   // "Saint-Étienne €"
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8", expected},
        {"utf8 bom", "\xEF\xBB\xBF" + expected},
        {"windows-1252", "Saint-\xC9tienne \x80"},
        {"utf16 le bom", "\xFF\xFE" + utf8ToUtf16(expected, false)},
        {"utf16 be bom", "\xFE\xFF" + utf8ToUtf16(expected, true)},
        {"utf16 le no bom", utf8ToUtf16(expected, false)},
        {"utf16 be no bom", utf8ToUtf16(expected, true)},
    };
    // UTF-16 without a BOM has to be recognized too, not only after a BOM.
    for (const auto& c : cases)
        EXPECT_EQ(decodeText(c.bytes), expected) << c.name;
}

TEST(TextCodec, FallsBackToWindows1252LineByLine)
{
    const std::string mixed = "caf\xC3\xA9\n" "caf\xE9\r\n" "\xE2\x82\xAC";
    // Each line is judged on its own: only the middle one is invalid UTF-8, and it alone is read
    // as Windows-1252. The CRLF ending is kept.
    EXPECT_EQ(decodeUtf8OrWindows1252(mixed), "caf\xC3\xA9\ncaf\xC3\xA9\r\n\xE2\x82\xAC");
}

TEST(TextCodec, Utf8ValidationRejectsOverlongsSurrogatesAndTruncation)
{
    EXPECT_TRUE(isValidUtf8("plain \xF0\x9F\x98\x80"));
    // validUtf8Prefix gives the length in bytes of the valid part, here the two ASCII letters
    // before the bad sequence.
    EXPECT_EQ(validUtf8Prefix("ab\xC0\xAF"), 2u);        // overlong "/"
    EXPECT_EQ(validUtf8Prefix("ab\xED\xA0\x80"), 2u);    // surrogate
    EXPECT_EQ(validUtf8Prefix("ab\xE2\x82"), 2u);        // cut in the middle
    EXPECT_EQ(validUtf8Prefix("ab\xF4\x90\x80\x80"), 2u);// above U+10FFFF
}

TEST(TextCodec, Utf16SurrogatePairsRoundTrip)
{
    const std::string emoji = "\xF0\x9F\x98\x80";
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(emoji, false), false), emoji);
    // A high surrogate with no low one after it becomes U+FFFD, whose UTF-8 bytes are EF BF BD.
    EXPECT_EQ(utf16ToUtf8(std::string("\x00\xD8", 2), false), "\xEF\xBF\xBD");   // lone high surrogate
}
