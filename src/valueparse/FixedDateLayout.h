#pragma once
// Reads a date text written exactly in a format's fixed layout ("2020-08-21
// 17:39:41" for "yyyy-mm-dd hh24:mi:ss") without the format's expression.
// Nearly every value of a column has that shape, and the expression costs far
// more than the digits. A text that does not fit the layout exactly (a one-digit
// month, two blanks, a lower-case t, a month out of the expression's range) is
// left to the expression, so both give the same parts for every text.
#include "valueparse/DateToken.h"
#include "valueparse/DateTimeValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class TFixedDateLayout {
public:
    // The layout of a format's expression template (with {Y4}-style blocks), or
    // nothing when a part has no fixed width (month names, zones, two-digit years).
    static std::optional<TFixedDateLayout> FromTemplate(std::string_view templ);

    // Fills the parts and returns true when the text fits the layout; the parts
    // are not validated (30 February stays for the caller's check).
    bool Read(std::string_view text, TDateTime& parts) const;
    bool Fits(std::string_view text) const
    {
        TDateTime parts;
        return Read(text, parts);
    }
    // The layout with a 9 for each digit: "9999-99-99 99:99:99".
    std::string Shape() const;

    // The canonical text "yyyy-mm-dd hh:mi:ss.ffffff" that TDateTime::ToText
    // writes for the parts Read gives, once validated.
    static constexpr std::size_t kCanonicalSize = 26;
    using TCanonicalText = char[kCanonicalSize];
    // Whether this layout is the canonical text's beginning, down to the day at
    // least: its texts then need no reading, only a check.
    bool IsCanonicalStart() const { return CanonicalStart; }
    // For such a layout: the canonical text of a text that fits it and holds a
    // real date-time (no 30 February, no hour 24). False for any other text, and
    // for any text where the layout is not the canonical text's beginning.
    bool CanonicalText(std::string_view text, TCanonicalText& out) const;

private:
    struct Step {
        char Literal = 0;   // a separator, or 0 for a run of digits
        int Width = 0;
        int Max = 0;   // largest value the expression's alternatives take
        int TDateTime::*Part = nullptr;   // the part the digits give, times Scale
        int Scale = 1;
    };
    bool MatchesCanonicalStart() const;

    std::vector<Step> Steps;
    std::size_t Length = 0;
    bool CanonicalStart = false;
};

} // namespace tarnwick
