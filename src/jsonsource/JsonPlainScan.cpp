#include "jsonsource/JsonPlainScan.h"

#include "platform/TextCodec.h"

#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarnwick {
namespace {

// Open levels are kept as bits of one word (1 for an object), so the depth is bounded by its width.
constexpr int kMaxDepth = static_cast<int>(kPlainJsonMaxDepth);

// Bytes a string holds as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlainStringByte = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c)
        t[c] = c != '"' && c != '\\';
    return t;
}();

constexpr bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// As the parser has it: the bytes that may not follow a literal; a number
// may not be followed by a sign either.
struct TEndTables {
    std::array<bool, 256> WordChar{};
    std::array<bool, 256> NumberTail{};
    constexpr TEndTables()
    {
        for (int c = 0; c < 256; ++c) {
            WordChar[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                          c == '.';
            NumberTail[c] = WordChar[c] || c == '+' || c == '-';
        }
    }
};
constexpr TEndTables kEnd;

constexpr bool IsWordChar(char c) { return kEnd.WordChar[static_cast<unsigned char>(c)]; }

// Most places have no blank: one comparison tells.
[[gnu::always_inline]] inline const char* SkipBlanks(const char* p)
{
    if (static_cast<unsigned char>(*p) > ' ')
        return p;
    while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
        ++p;
    return p;
}

// The byte after `c` and the blanks around it, or nullptr when the next byte
// but blanks is not `c`. Compact text has it right there: one comparison.
[[gnu::always_inline]] inline const char* SkipMark(const char* p, char c)
{
    if (*p != c) {
        p = SkipBlanks(p);
        if (*p != c)
            return nullptr;
    }
    return SkipBlanks(p + 1);
}

// Four hex digits from p on, read one at a time so that the NUL at the end stops the reading.
inline bool ReadHex4(const char* p, unsigned& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        if (!IsHex(c))
            return false;
        value = (value << 4) | static_cast<unsigned>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return true;
}

// An escape from its backslash; the byte after it, or nullptr where the parser would fail.
[[gnu::noinline]] const char* SkipEscape(const char* p)
{
    switch (p[1]) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return p + 2;
    case 'u': {
        unsigned cp = 0, low = 0;
        if (!ReadHex4(p + 2, cp) || (cp >= 0xDC00 && cp <= 0xDFFF))
            return nullptr;
        if (cp < 0xD800 || cp > 0xDBFF)
            return p + 6;
        if (p[6] != '\\' || p[7] != 'u' || !ReadHex4(p + 8, low) || low < 0xDC00 || low > 0xDFFF)
            return nullptr;
        return p + 12;
    }
    default: return nullptr;
    }
}

// One UTF-8 character from its lead byte at p; the byte after it, or nullptr when it is not valid.
[[gnu::noinline]] const char* SkipUtf8Char(const char* p, const char* end)
{
    const auto lead = static_cast<unsigned char>(*p);
    if (lead >= 0xC2 && lead <= 0xDF && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80)
        return p + 2;
    const std::size_t length = (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || static_cast<std::size_t>(end - p) < length ||
        platform::validUtf8Prefix(std::string_view(p, length)) != length)
        return nullptr;
    return p + length;
}

// The first byte from p on that a string does not hold as it is: sixteen bytes
// at a time while sixteen are left, then one at a time.
[[gnu::always_inline]] inline const char* FindStringStop(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i flip = _mm_set1_epi8(2), backslash = _mm_set1_epi8('\\'), bang = _mm_set1_epi8('!');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // With bit 1 flipped the quote becomes a space; taken as signed, the bytes
        // then below "!" are the control characters, the quote and 0x80 and above.
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmplt_epi8(_mm_xor_si128(v, flip), bang));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask)
            return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (kPlainStringByte[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// A string after its opening quote; the byte after its closing quote, or nullptr.
// A byte of 0x80 or above is checked as UTF-8.
[[gnu::always_inline]] inline const char* SkipString(const char* p, const char* end)
{
    for (;;) {
        p = FindStringStop(p, end);
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            return p + 1;
        if (c == '\\')
            p = SkipEscape(p);
        else if (c >= 0x80)
            p = SkipUtf8Char(p, end);
        else
            return nullptr;   // a control character, or the end
        if (!p)
            return nullptr;
    }
}

// The digits from p on; eight at a time while eight are left. A byte is a
// digit when its high half is 3 and adding 6 keeps it so; a carry out of a
// byte comes only from a byte that is no digit, so the lowest flag is exact.
[[gnu::always_inline]] inline const char* SkipDigits(const char* p, const char* end)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = Ones * 0xF0, Threes = Ones * 0x30;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t other = ((w & Highs) ^ Threes) | (((w + Ones * 6) & Highs) ^ Threes);
        if (other)
            return p + __builtin_ctzll(other) / 8;
        p += 8;
    }
    while (IsDigit(*p))
        ++p;
    return p;
}

// A number as the parser reads it; the byte after it, or nullptr.
[[gnu::always_inline]] inline const char* SkipNumber(const char* p, const char* end)
{
    if (*p == '-')
        ++p;
    if (*p == '0') {
        ++p;
    } else if (IsDigit(*p)) {
        p = SkipDigits(p + 1, end);
    } else {
        return nullptr;
    }
    if (*p == '.') {
        ++p;
        if (!IsDigit(*p))
            return nullptr;
        p = SkipDigits(p + 1, end);
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!IsDigit(*p))
            return nullptr;
        p = SkipDigits(p + 1, end);
    }
    return kEnd.NumberTail[static_cast<unsigned char>(*p)] ? nullptr : p;
}

// A literal's letters after its first, compared one at a time so that the NUL at the end stops them.
inline const char* SkipLiteralRest(const char* p, std::string_view rest)
{
    ++p;
    for (const char c : rest) {
        if (*p != c)
            return nullptr;
        ++p;
    }
    return IsWordChar(*p) ? nullptr : p;
}

// A member's key from its opening quote, and the ":" after it; the start of
// its value, or nullptr.
[[gnu::always_inline]] inline const char* SkipKey(const char* p, const char* end)
{
    if (*p != '"' || !(p = SkipString(p + 1, end)))
        return nullptr;
    return SkipMark(p, ':');
}

} // namespace

std::size_t PlainJsonContainerLength(std::string_view text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    if (p == end || (*p != '{' && *p != '['))
        return 0;
    std::uint64_t objects = 0;   // one bit per open level, innermost lowest
    int depth = 0;
    for (;;) {
        // At a value. Strings and numbers come most; the brackets and literals after.
        if (*p == '"') {
            p = SkipString(p + 1, end);
        } else if (IsDigit(*p) || *p == '-') {
            p = SkipNumber(p, end);
        } else if (*p == '{' || *p == '[') {
            if (depth == kMaxDepth)
                return 0;
            const bool isObject = *p == '{';
            objects = (objects << 1) | static_cast<std::uint64_t>(isObject);
            ++depth;
            p = SkipBlanks(p + 1);
            if (*p != (isObject ? '}' : ']')) {
                // An object's first key, or an array's first value.
                if (isObject && !(p = SkipKey(p, end)))
                    return 0;
                continue;
            }
            ++p;
            --depth;
            objects >>= 1;
        } else if (*p == 't') {
            p = SkipLiteralRest(p, "rue");
        } else if (*p == 'f') {
            p = SkipLiteralRest(p, "alse");
        } else if (*p == 'n') {
            p = SkipLiteralRest(p, "ull");
        } else {
            return 0;
        }
        // After a value: a "," and the next key or value, or the close of levels.
        for (;;) {
            if (!p)
                return 0;
            if (depth == 0)
                return static_cast<std::size_t>(p - begin);
            const bool inObject = objects & 1;
            if (*p == ',' || (static_cast<unsigned char>(*p) <= ' ' && *(p = SkipBlanks(p)) == ',')) {
                p = SkipBlanks(p + 1);
                if (inObject)
                    p = SkipKey(p, end);
                if (!p)
                    return 0;
                break;
            }
            if (*p != (inObject ? '}' : ']'))
                return 0;
            ++p;
            --depth;
            objects >>= 1;
        }
    }
}

} // namespace tarnwick
