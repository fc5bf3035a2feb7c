#include "valueparse/FixedDateLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// The canonical text's shape, and its text for the parts a shorter layout leaves out.
constexpr std::string_view kCanonicalShape = "9999-99-99 99:99:99.999999";
constexpr std::string_view kCanonicalZeros = "0000-00-00 00:00:00.000000";
static_assert(kCanonicalShape.size() == TFixedDateLayout::kCanonicalSize && kCanonicalZeros.size() == TFixedDateLayout::kCanonicalSize);
// The words are read from memory as the machine stores them: lowest address in the lowest byte.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

// What eight bytes of the canonical text from `at` on hold: a mask of its
// digits, and its separators where they stand.
struct CanonicalWord {
    std::size_t At;
    std::uint64_t Digits;
    std::uint64_t Separators;
};

constexpr CanonicalWord canonicalWord(std::size_t at)
{
    CanonicalWord word{at, 0, 0};
    for (std::size_t k = 0; k < 8; ++k) {
        const char c = kCanonicalShape[at + k];
        if (c == '9')
            word.Digits |= std::uint64_t{0xFF} << (8 * k);
        else
            word.Separators |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * k);
    }
    return word;
}

// The 26 bytes as four words, the last two overlapping.
constexpr std::array<CanonicalWord, 4> kCanonicalWords = {canonicalWord(0), canonicalWord(8), canonicalWord(16),
                                                          canonicalWord(18)};

// Eight bytes of a text have the canonical text's shape: digits where it has
// digits, its separators elsewhere. A byte is a digit when its high half is 3
// and adding 6 leaves it so; the addition carries into the next byte only from
// a byte the other tests refuse.
bool hasCanonicalShape(const char* text, const CanonicalWord& word)
{
    constexpr std::uint64_t highs = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull, sixes = 0x0606060606060606ull;
    std::uint64_t w;
    std::memcpy(&w, text + word.At, 8);
    const std::uint64_t digitHighs = threes & word.Digits;
    return ((w ^ word.Separators) & ~word.Digits) == 0 && (w & highs & word.Digits) == digitHighs
           && ((w + sixes) & highs & word.Digits) == digitHighs;
}

// A fraction's digits, all of them taken, as microseconds: 45 is 450000.
bool IsMicroseconds(int width, int max, int scale)
{
    int all = 1;   // 10 to the power of the width
    for (int k = 0; k < width; ++k)
        all *= 10;
    return max == all - 1 && scale * all == 1000000;
}

int digitsAt(const char* text, std::size_t at, std::size_t width)
{
    int value = 0;
    for (std::size_t k = 0; k < width; ++k)
        value = value * 10 + (text[at + k] - '0');
    return value;
}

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
    layout.CanonicalStart = layout.MatchesCanonicalStart();
    return layout;
}

bool TFixedDateLayout::MatchesCanonicalStart() const
{
    if (Length < 10 || Length > kCanonicalSize || kCanonicalShape.substr(0, Length) != Shape())
        return false;
    // Each run of digits gives the part the canonical text has there, as it
    // writes it, and the layout takes every value of it a real date-time has.
    struct Expected {
        std::size_t At;
        int TDateTime::*Part;
        int Max;   // of the part; a fraction takes any digits
    };
    static constexpr Expected expected[] = {{0, &TDateTime::Year, 9999},  {5, &TDateTime::Month, 12},
                                            {8, &TDateTime::Day, 31},     {11, &TDateTime::Hour, 23},
                                            {14, &TDateTime::Minute, 59}, {17, &TDateTime::Second, 59},
                                            {20, &TDateTime::Microsecond, -1}};
    std::size_t at = 0;
    for (const Step& step : Steps) {
        if (step.Literal == 0) {
            const auto found = std::find_if(std::begin(expected), std::end(expected),
                                            [at](const Expected& e) { return e.At == at; });
            if (found == std::end(expected) || step.Part != found->Part)
                return false;
            if (found->Max >= 0 ? step.Max < found->Max || step.Scale != 1 : !IsMicroseconds(step.Width, step.Max, step.Scale))
                return false;
        }
        at += static_cast<std::size_t>(step.Width);
    }
    return true;
}

bool TFixedDateLayout::CanonicalText(std::string_view text, TCanonicalText& out) const
{
    if (!CanonicalStart || text.size() != Length)
        return false;
    std::memcpy(out, kCanonicalZeros.data(), kCanonicalSize);
    std::memcpy(out, text.data(), Length);
    for (const CanonicalWord& word : kCanonicalWords) {
        if (!hasCanonicalShape(out, word))
            return false;
    }
    // The fraction, whatever its digits, is a valid one.
    TDateTime t;
    t.Year = digitsAt(out, 0, 4);
    t.Month = digitsAt(out, 5, 2);
    t.Day = digitsAt(out, 8, 2);
    t.Hour = digitsAt(out, 11, 2);
    t.Minute = digitsAt(out, 14, 2);
    t.Second = digitsAt(out, 17, 2);
    return t.IsValid();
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
