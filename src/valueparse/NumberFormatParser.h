#pragma once
// Number notations: names the written form of a number text and converts a text
// from a given form into a plain number with a decimal point, for a bound
// parameter ("DB") and for a SQL literal ("SQL") alike, whatever the locale.
//
// A field's notation is fixed by its first value (the statement builder keeps it);
// ConvertNumber then converts a later value only when it is written in that
// notation, and throws otherwise, so a value is never read as a different number.
#include "valueparse/Regex.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

enum TNumberFormat { nfUndefined, nfNethedland, nfBoolean, nfHex, nfDollar, nfNumberInt, nfNumberLong, nfNormal };

// "nfNethedland" and so on, as the log writes them.
std::string NumberFormatName(TNumberFormat format);

// For a plain number (sign, digits with at most one decimal point, an optional
// exponent): the decimal places it needs to be kept without rounding. 12.50
// needs 1, 1.5e-7 needs 8, 12.0 and 1200e-2 none.
long DecimalPlaces(std::string_view plain);
// A simple decimal: an optional "-", digits, and optionally "." and digits.
// Read in one pass with its decimal places (DecimalPlaces of the text).
struct TSimpleDecimal {
    bool Simple = false;
    bool Point = false;
    long Places = 0;
};
TSimpleDecimal ReadSimpleDecimal(std::string_view text);
// A plain number that needs no decimal places, written as an integer: "12.0"
// gives "12", "1.5e3" gives "1500", "-0.0" gives "0". Empty for a number with
// decimal places, and when the integer would have more than maxDigits digits.
std::string IntegerText(std::string_view plain, std::size_t maxDigits);

class TNumberFormatParser {
public:
    // The decimal separator of the process locale, read once.
    TNumberFormatParser();
    explicit TNumberFormatParser(std::string decimalSeparator);
    ~TNumberFormatParser();

    const std::string& DecimalSeparator() const { return DecimalSeparator_; }

    // The tests run on the text trimmed and without enclosing quotation marks.
    TNumberFormat DetectNumberFormat(std::string_view text) const;
    // A comma decimal: "1,5", "0,234", "1.234,56-"; not "98,765.43" (thousands
    // commas before a decimal point) nor "7,654,321". Three digits behind a single
    // comma ("1,234") count as a decimal only under a locale with a decimal comma.
    bool IsNetherlands(std::string_view text) const;
    bool IsBoolean(std::string_view text) const;
    // Upper-case hexadecimal digits with at least one letter; a decimal exponent
    // such as 1E5 is not hexadecimal.
    bool IsHex(std::string_view text) const;
    bool IsDollar(std::string_view text) const;
    bool IsNumberInt(std::string_view text) const;
    bool IsNumberLong(std::string_view text) const;

    // Whether the text is written in the notation. The empty text fits every notation.
    bool FitsFormat(std::string_view text, TNumberFormat format) const;

    // The number text with a decimal point. nfUndefined detects the notation from
    // this value. The target ("DB" or "SQL") does not change the result: a
    // literal, too, must use a point. Throws Exception when the text does not fit
    // the notation, and for a hexadecimal text that is not a 64-bit integer.
    std::string ConvertNumber(std::string_view text, TNumberFormat format, std::string_view target) const;

    std::string FromNetherlands(std::string_view text) const;
    // "1" or "0"; throws for a text that is no yes/no word.
    std::string FromBoolean(std::string_view text) const;
    std::string FromHex(std::string_view text) const;
    // The amount behind the "$", thousands commas removed.
    std::string FromDollar(std::string_view text) const;
    std::string FromNumberInt(std::string_view text) const;
    std::string FromNumberLong(std::string_view text) const;

    // The yes/no words ("true", "y", "yes", "是" and "false", "n", "no", "否", any
    // case, blanks around) and "1"/"0"; empty for any other text. Every path that
    // reads a boolean text uses this, so a word means the same everywhere.
    static std::optional<bool> ReadYesNo(std::string_view text);

private:
    std::string Convert(std::string_view text, TNumberFormat format) const;
    bool IsPointNumber(std::string_view text) const;
    std::string FromWrapped(std::string_view text, std::string_view wrapper) const;

    std::string DecimalSeparator_;
    TRegex PointNumber_;         // 1234.5, 1,234.5, -0.5, 1E5
    TRegex NetherlandsNumber_;   // 1234,5, 1.234,5, 1.234,56-
};

} // namespace tarnwick
