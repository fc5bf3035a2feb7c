#include "valueparse/FixedDateLayout.h"

#include <array>

namespace tarnwick {
namespace {

struct DigitBlock {
    std::string_view Name;
    int Width;
    int Max;
    TDateToken Token;
};

// The blocks whose two-digit (or wider) form the expression reads as one number.
// Max follows the expression: "1[0-2]|0?[0-9]" takes 00 to 12.
constexpr std::array kDigitBlocks = {
    DigitBlock{"Y4", 4, 9999, TDateToken::Year4},    DigitBlock{"M", 2, 12, TDateToken::Month},
    DigitBlock{"M2", 2, 12, TDateToken::Month},      DigitBlock{"D", 2, 31, TDateToken::Day},
    DigitBlock{"D2", 2, 31, TDateToken::Day},        DigitBlock{"H", 2, 24, TDateToken::Hour},
    DigitBlock{"MI", 2, 59, TDateToken::Minute},     DigitBlock{"S", 2, 59, TDateToken::Second},
    DigitBlock{"F1", 1, 9, TDateToken::Fraction},    DigitBlock{"FF", 2, 99, TDateToken::Fraction},
    DigitBlock{"F3", 3, 999, TDateToken::Fraction},  DigitBlock{"F6", 6, 999999, TDateToken::Fraction},
};

const DigitBlock* findDigitBlock(std::string_view name)
{
    for (const DigitBlock& block : kDigitBlocks) {
        if (block.Name == name)
            return &block;
    }
    return nullptr;
}

// The part of a date-time a block's digits give.
int TDateTime::*PartOf(TDateToken token)
{
    switch (token) {
    case TDateToken::Year4: return &TDateTime::Year;
    case TDateToken::Month: return &TDateTime::Month;
    case TDateToken::Day: return &TDateTime::Day;
    case TDateToken::Hour: return &TDateTime::Hour;
    case TDateToken::Minute: return &TDateTime::Minute;
    case TDateToken::Second: return &TDateTime::Second;
    case TDateToken::Fraction: return &TDateTime::Microsecond;
    default: return nullptr;
    }
}

bool isSeparator(char c) { return c == '-' || c == '/' || c == ':' || c == '_' || c == 'T'; }

} // namespace

std::optional<TFixedDateLayout> TFixedDateLayout::FromTemplate(std::string_view templ)
{
    if (templ.size() < 2 || templ.front() != '^' || templ.back() != '$')
        return std::nullopt;
    TFixedDateLayout layout;
    const std::string_view body = templ.substr(1, templ.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '{') {
            const std::size_t close = body.find('}', i);
            const DigitBlock* block = close == std::string_view::npos ? nullptr : findDigitBlock(body.substr(i + 1, close - i - 1));
            if (!block)
                return std::nullopt;
            Step step{0, block->Width, block->Max, PartOf(block->Token)};
            // A fraction as microseconds: 45 in two digits is 450000.
            for (int k = block->Width; block->Token == TDateToken::Fraction && k < 6; ++k)
                step.Scale *= 10;
            layout.Steps.push_back(step);
            layout.Length += static_cast<std::size_t>(block->Width);
            i = close;
        } else if (body.substr(i, 3) == "\\s+") {
            layout.Steps.push_back({' ', 1});   // the expression takes any blanks; the layout one space
            ++layout.Length;
            i += 2;
        } else if (body.substr(i, 2) == "\\.") {
            layout.Steps.push_back({'.', 1});
            ++layout.Length;
            ++i;
        } else if (isSeparator(c)) {
            layout.Steps.push_back({c, 1});
            ++layout.Length;
        } else {
            return std::nullopt;
        }
    }
    return layout;
}

std::string TFixedDateLayout::Shape() const
{
    std::string shape;
    for (const Step& step : Steps)
        shape.append(static_cast<std::size_t>(step.Width), step.Literal != 0 ? step.Literal : '9');
    return shape;
}

bool TFixedDateLayout::Read(std::string_view text, TDateTime& parts) const
{
    if (text.size() != Length)
        return false;
    TDateTime t;
    const char* at = text.data();
    for (const Step& step : Steps) {
        if (step.Literal != 0) {
            if (*at++ != step.Literal)
                return false;
            continue;
        }
        int value = 0;
        for (const char* end = at + step.Width; at < end; ++at) {
            const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
            if (digit > 9)
                return false;
            value = value * 10 + static_cast<int>(digit);
        }
        if (value > step.Max)
            return false;
        if (step.Part)
            t.*step.Part = value * step.Scale;
    }
    parts = t;
    return true;
}

} // namespace tarnwick
