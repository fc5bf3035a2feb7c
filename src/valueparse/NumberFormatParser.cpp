/*
 * Recognises the written notation of a number text and rewrites the text as a plain number with a
 * decimal point. DetectNumberFormat runs the Is tests in a fixed order on the trimmed, unquoted
 * text, and the first test that holds names the notation. FitsFormat checks a text against a
 * notation already chosen. ConvertNumber calls FitsFormat before Convert, which sends the text to
 * one of the From functions and strips the result once more. The constructor compiles both regexes
 * and reads the locale's decimal separator, which only IsNetherlands consults. The free functions
 * measure a plain number's decimal places and integer form, mostly through DecimalParts.
 */
#include "valueparse/NumberFormatParser.h"

#include "platform/Exception.h"
#include "platform/LocaleSettings.h"
#include "platform/TextUtil.h"
#include "valueparse/ValueText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace tarnwick {
namespace {

using valuetext::Trim;

// The text without the quotation marks q that enclose all of it; a text with
// anything after its closing mark ("'5' apples") stays as it is, so no number is
// taken out of a longer text.
std::string unquoted(const std::string& text, char q)
{
    // The inner text is taken only when quoting it again, with each q inside doubled, gives back
    // the whole text; any other result of Dequoted leaves the text unchanged.
    std::string inner = valuetext::Dequoted(text, q);
    if (inner == text)
        return inner;
    std::string again(1, q);
    for (const char c : inner)
        again += c == q ? std::string(2, q) : std::string(1, c);
    return again + q == text ? inner : text;
}

// The text trimmed, then without enclosing single or double quotation marks.
std::string core(std::string_view text)
{
    // Trimming comes before and after unquoting, so blanks inside the marks do not reach the tests
    // either.
    std::string t(Trim(text));
    t = unquoted(t, '\'');
    t = unquoted(t, '"');
    return std::string(Trim(t));
}

// Gives the empty view when the mark is absent, not the whole text, so callers test for "$" first.
std::string_view after(std::string_view text, std::string_view mark)
{
    const std::size_t at = text.find(mark);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + mark.size());
}

std::string withoutCommas(std::string_view text)
{
    std::string out(text);
    out.erase(std::remove(out.begin(), out.end(), ','), out.end());
    return out;
}

std::string notationError(std::string_view text, TNumberFormat format)
{
    return "TNumberFormatParser.ConvertNumber: \"" + std::string(text) + "\" is not a number in the notation " +
           NumberFormatName(format) + " of its field";
}

// A plain number as sign, significant digits and power of ten: 12.50 is
// 125 x 10^-1, 1.5e-7 is 15 x 10^-8, -0.0 is zero.
struct DecimalParts {
    bool Negative = false;
    std::string Digits;   // no leading or trailing zeros; empty for zero
    long Power = 0;
};

DecimalParts decimalParts(std::string_view plain)
{
    DecimalParts parts;
    std::size_t i = 0;
    if (i < plain.size() && (plain[i] == '+' || plain[i] == '-'))
        parts.Negative = plain[i++] == '-';
    long fraction = 0;
    bool afterPoint = false;
    // Zeros before the first other digit are dropped but still counted in the fraction: "0.05"
    // gives Digits "5" and Power -2.
    for (; i < plain.size() && plain[i] != 'e' && plain[i] != 'E'; ++i) {
        if (plain[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (!parts.Digits.empty() || plain[i] != '0')
            parts.Digits += plain[i];
        fraction += afterPoint ? 1 : 0;
    }
    long exponent = 0;
    if (i < plain.size()) {
        // Clamped far beyond any column's range, so the sum cannot overflow.
        const long value = std::strtol(std::string(plain.substr(i + 1)).c_str(), nullptr, 10);
        exponent = std::clamp(value, -1000000L, 1000000L);
    }
    parts.Power = exponent - fraction;
    // Trailing zeros become powers of ten: "12.50" gives "1250" with Power -2, then "125" with
    // Power -1.
    while (!parts.Digits.empty() && parts.Digits.back() == '0') {
        parts.Digits.pop_back();
        ++parts.Power;
    }
    // Every zero, such as "-0.0" or "0e5", gets Power 0, so zeros differ at most in the sign.
    if (parts.Digits.empty())
        parts.Power = 0;
    return parts;
}

} // namespace

std::string NumberFormatName(TNumberFormat format)
{
    static constexpr std::array<const char*, 8> kNames = {"nfUndefined", "nfNethedland", "nfBoolean", "nfHex",
                                                          "nfDollar", "nfNumberInt", "nfNumberLong", "nfNormal"};
    const auto index = static_cast<std::size_t>(format);
    // A value outside the enumeration is named "nfUndefined".
    return index < kNames.size() ? kNames[index] : kNames[0];
}

long DecimalPlaces(std::string_view plain)
{
    // A sign, digits and at most one point (nearly every number) needs no
    // parts: its places are the fraction's digits up to the last that is not
    // 0. This runs for every number with a point that a column of fixed scale takes.
    std::size_t i = !plain.empty() && (plain[0] == '+' || plain[0] == '-') ? 1 : 0;
    std::size_t point = std::string_view::npos;
    std::size_t lastNonZero = 0;
    for (; i < plain.size(); ++i) {
        const char c = plain[i];
        // Only the first point is taken. A second point, an exponent or any other character ends
        // the scan and sends the text to decimalParts.
        if (c == '.' && point == std::string_view::npos)
            point = i;
        else if (c < '0' || c > '9')
            break;
        else if (c != '0')
            lastNonZero = i;
    }
    // In "12.50" the point is at 2 and the last digit other than 0 is at 3, so 1 place. In "12.0"
    // that digit comes before the point, so 0 places.
    if (i == plain.size())
        return point != std::string_view::npos && lastNonZero > point ? static_cast<long>(lastNonZero - point) : 0;
    // A negative power is the count of places (1.5e-7 has Power -8, so 8). A power of zero or more
    // needs none.
    return std::max(0L, -decimalParts(plain).Power);
}

TSimpleDecimal ReadSimpleDecimal(std::string_view text)
{
    TSimpleDecimal read;
    // Unlike decimalParts, only "-" is taken as a sign here, and no exponent is read.
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    // Empty text, "-" alone and ".5" have no leading digit, so Simple stays false.
    if (i == digits)
        return read;
    if (i < text.size()) {
        // A character other than the point, or a point at the end ("12."), makes the text not
        // simple.
        if (text[i] != '.' || i + 1 == text.size())
            return read;
        const std::size_t point = i;
        // Starting at the point gives 0 places for a fraction of zeros: "3.00" has Point true and
        // Places 0.
        std::size_t lastNonZero = point;
        for (++i; i < text.size(); ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return read;
            if (c != '0')
                lastNonZero = i;
        }
        read.Point = true;
        read.Places = static_cast<long>(lastNonZero - point);
    }
    read.Simple = true;
    return read;
}

std::string IntegerText(std::string_view plain, std::size_t maxDigits)
{
    const DecimalParts parts = decimalParts(plain);
    // Every zero, including "-0.0", is written as "0" with no sign.
    if (parts.Digits.empty())
        return "0";
    // A negative power means places remain. The digits plus Power zeros make the integer's length:
    // "1.5e3" is "15" with Power 2, so 4 digits.
    if (parts.Power < 0 || parts.Digits.size() + static_cast<std::size_t>(parts.Power) > maxDigits)
        return {};
    return (parts.Negative ? "-" : "") + parts.Digits + std::string(static_cast<std::size_t>(parts.Power), '0');
}

TNumberFormatParser::TNumberFormatParser() : TNumberFormatParser(platform::LocaleSettings::current().decimalSeparator) {}

// PointNumber_ takes plain digits or comma groups of three whose first group does not start with
// 0, then an optional point fraction and exponent; its lookahead needs at least one digit.
// NetherlandsNumber_ takes point groups of three and a comma fraction, with a sign in front or a
// single minus at the end.
TNumberFormatParser::TNumberFormatParser(std::string decimalSeparator)
    : DecimalSeparator_(std::move(decimalSeparator)),
      PointNumber_(R"(^[+-]?(?=\.?\d)([1-9]\d{0,2}(,\d{3})+|\d*)(\.\d*)?([eE][+-]?\d+)?$)"),
      NetherlandsNumber_(R"(^([+-]?(\d{1,3}(\.\d{3})+|\d+)(,\d+)?|(\d{1,3}(\.\d{3})+|\d+)(,\d+)?-)$)")
{
}

TNumberFormatParser::~TNumberFormatParser() = default;

std::optional<bool> TNumberFormatParser::ReadYesNo(std::string_view text)
{
    const std::string word = LowerAscii(Trim(text));
    if (word == "true" || word == "y" || word == "yes" || word == "是" || word == "1")
        return true;
    if (word == "false" || word == "n" || word == "no" || word == "否" || word == "0")
        return false;
    return std::nullopt;
}

TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view text) const
{
    const std::string t = core(text);
    if (IsNetherlands(t))
        return nfNethedland;
    if (IsBoolean(t))
        return nfBoolean;
    if (IsHex(t))
        return nfHex;
    if (IsDollar(t))
        return nfDollar;
    if (IsNumberInt(t))
        return nfNumberInt;
    if (IsNumberLong(t))
        return nfNumberLong;
    return nfNormal;
}

bool TNumberFormatParser::IsNetherlands(std::string_view text) const
{
    // A trailing minus decides alone, before the dollar and comma tests: "5-" is Netherlands.
    if (!text.empty() && text.back() == '-')
        return true;
    if (IsDollar(text))
        return false;   // dollar amounts are written with a decimal point: US$1,200 is 1200
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || comma + 1 == text.size())
        return false;
    const std::string_view tail = text.substr(comma + 1);
    std::string_view head = text.substr(0, comma);
    if (tail.find('.') != std::string_view::npos)
        return false;   // thousands commas before a decimal point: 98,765.43
    if (head.find('.') != std::string_view::npos)
        return true;    // thousands points before a decimal comma: 1.234,567
    if (!head.empty() && (head.front() == '-' || head.front() == '+'))
        head.remove_prefix(1);
    // "1,234" counts only under a decimal-comma locale. "0,234" always counts, because a group of
    // thousands cannot follow a lone zero.
    if (tail.size() == 3)
        return head == "0" || DecimalSeparator_ == ",";
    // "1,5" and "1,2345" count. "7,654,321" does not, because its tail holds another comma.
    return tail.find(',') == std::string_view::npos;
}

bool TNumberFormatParser::IsBoolean(std::string_view text) const
{
    const std::string word = LowerAscii(Trim(text));
    // "1" and "0" are left out, so a column of digits is detected as numbers, though ReadYesNo
    // still reads them when converting.
    return word != "1" && word != "0" && ReadYesNo(word).has_value();
}

bool TNumberFormatParser::IsHex(std::string_view text) const
{
    if (text.empty())
        return false;
    bool letter = false;
    for (char c : text) {
        if (c >= 'A' && c <= 'F')
            letter = true;
        else if (c < '0' || c > '9')
            return false;
    }
    // Digits, one E, digits: a decimal exponent.
    const std::size_t e = text.find('E');
    // "1E5" is a decimal exponent, not hexadecimal. "1E", "E5" and "1EE" fail this check and stay
    // hexadecimal.
    const bool exponent = e != std::string_view::npos && e > 0 && e + 1 < text.size() &&
                          text.find_first_not_of("0123456789") == e &&
                          text.find_first_not_of("0123456789", e + 1) == std::string_view::npos;
    return letter && !exponent;
}

bool TNumberFormatParser::IsDollar(std::string_view text) const
{
    const std::string_view t = Trim(text);
    return t.starts_with("$") || StartsWithNoCase(t, "US$");
}

bool TNumberFormatParser::IsNumberInt(std::string_view text) const { return Trim(text).starts_with("NumberInt"); }
bool TNumberFormatParser::IsNumberLong(std::string_view text) const { return Trim(text).starts_with("NumberLong"); }

bool TNumberFormatParser::IsPointNumber(std::string_view text) const { return PointNumber_.Matches(text); }

bool TNumberFormatParser::FitsFormat(std::string_view text, TNumberFormat format) const
{
    const std::string t = core(text);
    if (t.empty())
        return true;
    switch (format) {
    case nfUndefined:
        return true;
    case nfNethedland: {
        // One point and no comma could be a decimal point: 2.5 is not 25.
        const bool ambiguous = t.find(',') == std::string::npos && std::count(t.begin(), t.end(), '.') == 1;
        return NetherlandsNumber_.Matches(t) && !ambiguous;
    }
    case nfBoolean:
        return ReadYesNo(t).has_value();
    case nfHex:
        return IsHex(t);
    case nfDollar:
        // "US$1,200" is checked as "1,200". A text without "$" is checked whole.
        return IsPointNumber(IsDollar(t) ? std::string(Trim(after(t, "$"))) : t);
    case nfNumberInt:
    case nfNumberLong: {
        const std::string_view wrapper = format == nfNumberInt ? "NumberInt(" : "NumberLong(";
        // Without the wrapper, a plain point number also fits.
        if (!t.starts_with(wrapper))
            return IsPointNumber(t);
        // The ')' test comes first, so "NumberInt(" fails before the inner length is computed. The
        // inner text goes through core, so quoted content such as NumberLong("42") fits.
        return t.back() == ')' && IsPointNumber(core(std::string_view(t).substr(wrapper.size(), t.size() - wrapper.size() - 1)));
    }
    case nfNormal:
        // The yes/no words, "1" and "0" included, fit nfNormal.
        if (ReadYesNo(t))
            return true;
        // A text that another notation claims, such as "1,5" or "$5", does not fit nfNormal.
        if (DetectNumberFormat(t) != nfNormal)
            return false;
        // A comma must be part of thousands grouping: "1,234.5" fits, "1,23" does not.
        return t.find(',') == std::string::npos || IsPointNumber(t);
    }
    return false;
}

std::string TNumberFormatParser::ConvertNumber(std::string_view text, TNumberFormat format, std::string_view) const
{
    if (format == nfUndefined)
        format = DetectNumberFormat(text);
    // Throwing here keeps a value written in another notation from being converted as this field's
    // notation.
    if (!FitsFormat(text, format))
        throw Exception(notationError(text, format));
    return Convert(text, format);
}

std::string TNumberFormatParser::Convert(std::string_view text, TNumberFormat format) const
{
    std::string out;
    switch (format) {
    // Every branch but nfBoolean gets the core text; ReadYesNo trims nfBoolean's text itself.
    case nfNethedland: out = FromNetherlands(core(text)); break;
    case nfBoolean: out = FromBoolean(text); break;
    case nfHex: out = FromHex(core(text)); break;
    case nfDollar: out = FromDollar(core(text)); break;
    case nfNumberInt: out = FromNumberInt(core(text)); break;
    case nfNumberLong: out = FromNumberLong(core(text)); break;
    case nfNormal:
    case nfUndefined:
        // Yes/no words return "1" or "0" at once, before commas are removed.
        if (const auto yesNo = ReadYesNo(text))
            return *yesNo ? "1" : "0";
        out = withoutCommas(core(text));
        break;
    }
    // The final core trims blanks or quotation marks that stayed inside, for example after the
    // "$".
    return core(out);
}

std::string TNumberFormatParser::FromNetherlands(std::string_view text) const
{
    std::string t(text);
    // "1.234,56-" becomes "-1.234,56".
    if (!t.empty() && t.back() == '-')
        t = "-" + t.substr(0, t.find('-'));
    // Points are removed before commas turn into points, so the new decimal point survives: the
    // result is "-1234.56".
    t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
    std::replace(t.begin(), t.end(), ',', '.');
    return t;
}

std::string TNumberFormatParser::FromBoolean(std::string_view text) const
{
    const auto yesNo = ReadYesNo(text);
    if (!yesNo)
        throw Exception("'" + std::string(text) + "' is not a valid boolean value");
    return *yesNo ? "1" : "0";
}

std::string TNumberFormatParser::FromHex(std::string_view text) const
{
    const std::string_view digits = Trim(text);
    std::uint64_t value = 0;
    // Sixteen digits at most fit in 64 bits. Lower-case digits are taken here too, though IsHex
    // does not detect them.
    bool valid = !digits.empty() && digits.size() <= 16;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        // A bad character does not stop the loop; the throw comes after all digits are read.
        if (digit < 0)
            valid = false;
        value = value * 16 + static_cast<std::uint64_t>(digit < 0 ? 0 : digit);
    }
    if (!valid)
        throw Exception("'$" + std::string(text) + "' is not a valid integer value");
    // Sixteen digits with the highest bit set are a negative 64-bit number.
    return std::to_string(static_cast<std::int64_t>(value));
}

std::string TNumberFormatParser::FromDollar(std::string_view text) const
{
    // "US$1,200" gives "1200". The text after the first "$" is used, or the whole text when there
    // is none.
    return withoutCommas(Trim(text.find('$') == std::string_view::npos ? text : after(text, "$")));
}

std::string TNumberFormatParser::FromWrapped(std::string_view text, std::string_view wrapper) const
{
    const std::string_view t = Trim(text);
    // A text without the wrapper only loses its commas.
    if (!t.starts_with(wrapper))
        return withoutCommas(t);
    std::string_view inner = t.substr(wrapper.size());
    // A closing parenthesis is dropped only when present. core then strips quotes, so
    // NumberLong("42") gives "42".
    if (!inner.empty() && inner.back() == ')')
        inner.remove_suffix(1);
    return withoutCommas(core(inner));
}

std::string TNumberFormatParser::FromNumberInt(std::string_view text) const { return FromWrapped(text, "NumberInt("); }
std::string TNumberFormatParser::FromNumberLong(std::string_view text) const { return FromWrapped(text, "NumberLong("); }

} // namespace tarnwick
