#pragma once
// Names the notation of a date text: a fixed, ordered list of expressions, each
// paired with a format name; the first expression that matches names the text.
#include "valueparse/DateToken.h"
#include "valueparse/FixedDateLayout.h"
#include "valueparse/Regex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr const char* kCannotDetect = "Cannot Detect";

struct TDateFormatPattern {
    std::string Name;                 // "yyyy-mm-dd hh24:mi:ss"
    TRegex Regex;                     // anchored; matched against the trimmed, upper-cased text
    std::vector<TDateToken> Groups;   // token of capture group k + 1
    std::optional<TFixedDateLayout> Layout;   // for formats whose parts all have a fixed width
    // Index of the first group with the token, or -1.
    int GroupOf(TDateToken token) const;
};

class TDateFormatDetector {
public:
    // Compiles the whole list once.
    TDateFormatDetector();

    // The format name of the text, or "Cannot Detect".
    std::string Detect(std::string_view text) const;
    // The list position of the text's format, or -1.
    int DetectIndex(std::string_view text) const;

    // The list in trial order.
    const std::vector<TDateFormatPattern>& FormatPatterns() const { return Patterns_; }

    // The text as the expressions see it: trimmed, ASCII letters upper-cased, and
    // one layer of double, then single, quotation marks removed.
    static std::string Normalize(std::string_view text);

private:
    std::vector<TDateFormatPattern> Patterns_;
};

} // namespace tarnwick
