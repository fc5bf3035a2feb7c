#include "jsonsource/JsonParser.h"

#include "platform/Exception.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarnwick {
namespace {

// Bytes that end the fast scan of a string: the closing quote, a backslash, a
// control character (invalid inside a string, and the NUL past the end).
constexpr std::array<bool, 256> kStringStop = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

constexpr bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Bytes that may not directly follow a literal, by a table: one load on the
// per-value path rather than a chain of ranges.
constexpr std::array<bool, 256> kWordChar = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = IsDigit(static_cast<char>(c)) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    return t;
}();
constexpr bool IsWordChar(char c) { return kWordChar[static_cast<unsigned char>(c)]; }

// Bytes after the integer part that continue a number or make it invalid: any
// other byte ends a plain integer, the usual number.
constexpr std::array<bool, 256> kNumberGoesOn = [] {
    std::array<bool, 256> t = kWordChar;
    t['+'] = true;
    t['-'] = true;
    return t;
}();

// A member name's key: its length, first and last byte as one number.
constexpr std::uint64_t KeyOf(const char* text, std::size_t size)
{
    if (size == 0)
        return 0;
    return (std::uint64_t{size} << 16) | (std::uint64_t{static_cast<unsigned char>(text[0])} << 8) |
           static_cast<unsigned char>(text[size - 1]);
}

std::uint32_t HashName(std::string_view s)
{
    std::uint32_t h = 2166136261u;
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

} // namespace

void TJsonParser::Fail(const char* reason, const char* at) const
{
    const std::size_t offset = static_cast<std::size_t>(at - Begin);
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (Begin[i] == '\n' || (Begin[i] == '\r' && Begin[i + 1] != '\n')) {
            ++line;
            lineStart = i + 1;
        }
    }
    std::size_t col = 1;   // in characters: UTF-8 continuation bytes do not count
    for (std::size_t i = lineStart; i < offset; ++i)
        col += (static_cast<unsigned char>(Begin[i]) & 0xC0) != 0x80;
    std::string message = std::string(reason) + ", at line " + std::to_string(line) + ", col " + std::to_string(col);
    if (line > 1)
        message += " (offset " + std::to_string(offset) + ")";
    throw Exception(message);
}

inline void TJsonParser::SkipSpace()
{
    if (static_cast<unsigned char>(*P) > ' ' && *P != '/')
        return;
    SkipSpaceSlow();
}

void TJsonParser::SkipSpaceSlow()
{
    for (;;) {
        while (IsSpace(*P))
            ++P;
        if (*P != '/' || (P[1] != '/' && P[1] != '*'))
            return;
        SkipComment();
    }
}

void TJsonParser::SkipComment()
{
    SawExtension_ = true;
    const char* start = P;
    if (P[1] == '/') {
        const void* lf = std::memchr(P, '\n', static_cast<std::size_t>(End - P));
        P = lf ? static_cast<const char*>(lf) : End;
        return;
    }
    for (P += 2; P + 1 < End; ++P) {
        if (P[0] == '*' && P[1] == '/') {
            P += 2;
            return;
        }
    }
    Fail("Unterminated comment", start);
}

inline std::uint32_t TJsonParser::AddNode(TJsonKind kind, std::uint8_t flags, std::uint32_t a, std::uint32_t b)
{
    Doc->Nodes.push_back({kind, flags, a, b});
    return static_cast<std::uint32_t>(Doc->Nodes.size() - 1);
}

std::uint32_t TJsonParser::ReadHex4(const char* at) const
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = at[i];
        v <<= 4;
        if (IsDigit(c)) v |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
        else Fail("Invalid \\u escape in string", at - 2);
    }
    return v;
}

// Moves P to the next quote, backslash or control character: sixteen bytes at a
// time while sixteen are left (SSE2), then eight, then one by one. The scan never
// reads past End; the NUL there stops the last loop.
inline void TJsonParser::ScanStringRun()
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), controlMax = _mm_set1_epi8(0x1F);
    while (End - P >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
        // max(v, 0x1F) == 0x1F exactly for the bytes 0x00..0x1F.
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                          _mm_cmpeq_epi8(_mm_max_epu8(v, controlMax), controlMax));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask) {
            P += __builtin_ctz(mask);
            return;
        }
        P += 16;
    }
#endif
    constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
    while (End - P >= 8) {
        std::uint64_t w;
        std::memcpy(&w, P, 8);
        const std::uint64_t quote = w ^ (Ones * '"'), backslash = w ^ (Ones * '\\');
        const std::uint64_t hit = (((quote - Ones) & ~quote) | ((backslash - Ones) & ~backslash) | ((w - Ones * 0x20) & ~w)) & Highs;
        if (hit) {
            P += __builtin_ctzll(hit) / 8;
            return;
        }
        P += 8;
    }
    while (!kStringStop[static_cast<unsigned char>(*P)])
        ++P;
}

template <bool Build>
std::uint64_t TJsonParser::ParseString()
{
    const char* open = P;
    const char* start = ++P;
    ScanStringRun();
    if (*P == '"') {
        const std::size_t size = static_cast<std::size_t>(P - start);
        if constexpr (Build)
            AddNode(TJsonKind::String, 0, static_cast<std::uint32_t>(start - Begin), static_cast<std::uint32_t>(size));
        ++P;
        return KeyOf(start, size);
    }
    ParseEscapedString<Build>(open, start);
    if constexpr (Build)
        return NameKey(static_cast<std::uint32_t>(Doc->Nodes.size() - 1));
    return 0;
}

// The rest of a string from P, the first byte that is not plain text.
template <bool Build>
void TJsonParser::ParseEscapedString(const char* open, const char* start)
{
    // Escapes: the resolved text goes to the document's side buffer, the input stays as it is.
    // Only checking, the text is resolved into a scratch string that is never kept.
    std::string unused;
    std::string& out = Build ? Doc->Decoded : unused;
    const std::size_t outStart = out.size();
    if constexpr (Build)
        out.append(start, P);
    for (;;) {
        const char c = *P;
        if (c == '"')
            break;
        if (P >= End)
            Fail("Unterminated string", open);
        if (static_cast<unsigned char>(c) < 0x20)
            Fail("Control character in string", P);
        if (c != '\\') {
            const char* run = P;
            ScanStringRun();
            if constexpr (Build)
                out.append(run, P);
            continue;
        }
        const char* esc = P;
        switch (P[1]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            char32_t cp = ReadHex4(P + 2);
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                Fail("Unpaired surrogate in \\u escape", esc);
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (P[6] != '\\' || P[7] != 'u')
                    Fail("Unpaired surrogate in \\u escape", esc);
                const char32_t low = ReadHex4(P + 8);
                if (low < 0xDC00 || low > 0xDFFF)
                    Fail("Unpaired surrogate in \\u escape", esc);
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                P += 6;
            }
            if constexpr (Build)
                platform::appendUtf8(out, cp);
            P += 4;
            break;
        }
        default:
            Fail("Invalid escape in string", esc);
        }
        P += 2;
    }
    ++P;
    if constexpr (Build)
        AddNode(TJsonKind::String, TJsonDocument::InDecoded, static_cast<std::uint32_t>(outStart),
                static_cast<std::uint32_t>(out.size() - outStart));
}

template <bool Build>
void TJsonParser::ParseNumber()
{
    const char* start = P;
    if (*P == '-')
        ++P;
    if (*P == '0') {
        ++P;
    } else if (IsDigit(*P)) {
        while (IsDigit(*P))
            ++P;
    } else {
        Fail("Invalid number", start);
    }
    if (kNumberGoesOn[static_cast<unsigned char>(*P)]) [[unlikely]] {
        ParseNumberRest<Build>(start);
        return;
    }
    if constexpr (Build)
        AddNode(TJsonKind::Number, 0, static_cast<std::uint32_t>(start - Begin), static_cast<std::uint32_t>(P - start));
}

// The fraction, the exponent and the check of the byte after a number whose
// integer part ends before P.
template <bool Build>
void TJsonParser::ParseNumberRest(const char* start)
{
    if (*P == '.') {
        ++P;
        if (!IsDigit(*P))
            Fail("Invalid number", start);
        while (IsDigit(*P))
            ++P;
    }
    if (*P == 'e' || *P == 'E') {
        ++P;
        if (*P == '+' || *P == '-')
            ++P;
        if (!IsDigit(*P))
            Fail("Invalid number", start);
        while (IsDigit(*P))
            ++P;
    }
    if (kNumberGoesOn[static_cast<unsigned char>(*P)])
        Fail("Invalid number", start);
    if constexpr (Build)
        AddNode(TJsonKind::Number, 0, static_cast<std::uint32_t>(start - Begin), static_cast<std::uint32_t>(P - start));
}

template <bool Build>
void TJsonParser::ParseLiteral(std::string_view word, TJsonKind kind, std::uint8_t flags)
{
    if (static_cast<std::size_t>(End - P) < word.size() || std::memcmp(P, word.data(), word.size()) != 0 ||
        IsWordChar(P[word.size()]))
        Fail("Invalid literal", P);
    P += word.size();
    if constexpr (Build)
        AddNode(kind, flags, 0, 0);
}

// A shell word such as NumberLong(12) or ISODate("2020-01-02"): every character up
// to the next "," or "}" outside its parentheses; a "]" ends it only after a
// parenthesised part, so that [NaN] stays malformed rather than a string "NaN".
template <bool Build>
void TJsonParser::ParseBareWord()
{
    SawExtension_ = true;
    const char* start = P;
    int depth = 0;
    bool parenthesised = false;
    for (; P < End; ++P) {
        const char c = *P;
        if (depth == 0 && (c == ',' || c == '}' || (c == ']' && parenthesised)))
            break;
        if (c == '(') {
            ++depth;
            parenthesised = true;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (c == '"' && depth > 0) {
            for (++P; P < End && *P != '"'; ++P)
                P += (*P == '\\' && P + 1 < End);
            if (P >= End)
                Fail("Unterminated string", start);
        }
    }
    const char* stop = P;
    while (stop > start && IsSpace(stop[-1]))
        --stop;
    if constexpr (Build)
        AddNode(TJsonKind::String, 0, static_cast<std::uint32_t>(start - Begin), static_cast<std::uint32_t>(stop - start));
}

template <bool Build>
void TJsonParser::OpenContainer(bool isObject)
{
    if (Stack.size() >= TJsonDocument::MaxDepth)
        Fail("Nesting deeper than 1024 levels", P);
    std::uint32_t node = 0;
    if constexpr (Build)
        node = AddNode(isObject ? TJsonKind::Object : TJsonKind::Array, 0, 0, 0);
    Stack.push_back({node, static_cast<std::uint32_t>(Pending.size()), isObject, false, 0, 0});
    ++P;
}

template <bool Build>
void TJsonParser::CloseContainer()
{
    if constexpr (!Build) {
        Stack.pop_back();
        ++P;
        return;
    }
    // The fields needed, not a copy of the frame.
    const TFrame& frame = Stack.back();
    const std::uint32_t nodeIndex = frame.Node, pendingStart = frame.PendingStart;
    const bool namesMeet = frame.NamesMeet;
    Stack.pop_back();
    if (namesMeet)
        DropEarlierDuplicates(pendingStart);
    auto& node = Doc->Nodes[nodeIndex];
    node.A = static_cast<std::uint32_t>(Doc->Children.size());
    node.B = static_cast<std::uint32_t>(Pending.size() - pendingStart);
    Doc->Children.insert(Doc->Children.end(), Pending.begin() + pendingStart, Pending.end());
    Pending.resize(pendingStart);
    ++P;
}

inline std::string_view TJsonParser::NameText(std::uint32_t node) const
{
    const TJsonDocument::TNode& name = Doc->Nodes[node];
    const char* base = (name.Flags & TJsonDocument::InDecoded) ? Doc->Decoded.data() : Doc->Source.data();
    return std::string_view(base + name.A, name.B);
}

inline std::uint64_t TJsonParser::NameKey(std::uint32_t node) const
{
    const std::string_view text = NameText(node);
    return KeyOf(text.data(), text.size());
}

// Called right after a member name was added as the last node, with its key.
inline void TJsonParser::NoteMemberName(std::uint64_t key)
{
    const std::uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    const std::uint64_t maskA = std::uint64_t{1} << (hash >> 58), maskB = std::uint64_t{1} << ((hash >> 52) & 63);
    TFrame& frame = Stack.back();
    if ((frame.NamesA & maskA) != 0 && (frame.NamesB & maskB) != 0)
        frame.NamesMeet = true;
    frame.NamesA |= maskA;
    frame.NamesB |= maskB;
}

inline char TJsonParser::CloseOfTop() const
{
    if (Stack.empty())
        return 0;
    return Stack.back().IsObject ? '}' : ']';
}

// Called where an array element begins: the node it will take goes to Pending.
template <bool Build>
inline void TJsonParser::NoteElement()
{
    if constexpr (Build)
        Pending.push_back(static_cast<std::uint32_t>(Doc->Nodes.size()));
}

// Of members sharing a name only the last stays, at its own position. A few
// names are compared directly (lengths first); many are hashed first, and only
// equal hashes are compared as text.
void TJsonParser::DropEarlierDuplicates(std::uint32_t start)
{
    const std::size_t n = Pending.size() - start;
    if (n < 2)
        return;
    auto name = [&](std::size_t i) { return NameText(Pending[start + i]); };
    constexpr std::uint32_t Dropped = std::numeric_limits<std::uint32_t>::max();
    bool anyDropped = false;
    auto drop = [&](std::size_t i) {
        Pending[start + i] = Dropped;
        anyDropped = true;
    };
    if (n <= 12) {
        std::uint64_t keys[12];
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = NameKey(Pending[start + i]);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                if (keys[j] == keys[i] && name(j) == name(i)) {
                    drop(i);
                    break;
                }
            }
        }
    } else {
        Scratch.resize(n);   // (hash, position), sorted so that equal names meet
        for (std::size_t i = 0; i < n; ++i)
            Scratch[i] = (std::uint64_t{HashName(name(i))} << 32) | i;
        std::sort(Scratch.begin(), Scratch.end());
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = Scratch[k] & 0xFFFFFFFFu;
            for (std::size_t m = k + 1; m < n && (Scratch[m] >> 32) == (Scratch[k] >> 32); ++m) {
                if (name(Scratch[m] & 0xFFFFFFFFu) == name(i)) {   // a later position with the same name
                    drop(i);
                    break;
                }
            }
        }
    }
    if (anyDropped)
        Pending.erase(std::remove(Pending.begin() + start, Pending.end(), Dropped), Pending.end());
}

void TJsonParser::Run(TJsonParseMode mode)
{
    Begin = Doc->Source.data();
    End = Begin + Doc->Source.size();   // *End is a NUL (the string's own, or the in-place caller's): a sentinel for every scan
    Walk<true>(mode);
}

std::size_t TJsonParser::Check(std::string_view text, TJsonParseMode mode)
{
    // As TJsonDocument::ParseBuffer refuses it.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        throw Exception("JSON text too large to parse (4 GiB or more)");
    Begin = text.data();
    End = Begin + text.size();
    Walk<false>(mode);
    return Stop;
}

// The grammar as three places (a value, what follows a value, a member name)
// joined by jumps. Each place first tests the byte that compact text has there
// and skips white space and comments only when that test fails.
template <bool Build>
void TJsonParser::Walk(TJsonParseMode mode)
{
    SawExtension_ = false;
    P = Begin;
    Stack.clear();
    Pending.clear();
    SkipSpace();
    if (P == End) {
        Stop = static_cast<std::size_t>(End - Begin);
        if constexpr (Build)
            Doc->Stop = Stop;
        return;
    }
    // The byte that closes the innermost open container, 0 at the top: kept
    // here so that the step after a value does not look at the stack.
    char close = 0;
value:
    switch (*P) {
    case '{':
    case '[': {
        const bool isObject = *P == '{';
        OpenContainer<Build>(isObject);
        close = isObject ? '}' : ']';
        SkipSpace();
        if (*P == close) {
            CloseContainer<Build>();
            close = CloseOfTop();
            goto afterValue;
        }
        if (isObject)
            goto key;
        NoteElement<Build>();
        goto value;
    }
    case '"': ParseString<Build>(); break;
    case '-': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': ParseNumber<Build>(); break;
    case 't': ParseLiteral<Build>("true", TJsonKind::Boolean, 1); break;
    case 'f': ParseLiteral<Build>("false", TJsonKind::Boolean, 0); break;
    case 'n': ParseLiteral<Build>("null", TJsonKind::Null, 0); break;
    case 'I': case 'N': case 'O': ParseBareWord<Build>(); break;
    case ' ': case '\t': case '\n': case '\r':
        SkipSpaceSlow();
        goto value;
    case '/':
        if (P[1] == '/' || P[1] == '*') {
            SkipSpaceSlow();
            goto value;
        }
        [[fallthrough]];
    default: Fail(P >= End ? "Unexpected end of text" : "Unexpected character", P);
    }
afterValue:
    if (close == 0)
        goto done;
    if (*P != ',' && *P != close)
        SkipSpace();
    if (*P == ',') {
        ++P;
        if (close == '}')
            goto key;
        NoteElement<Build>();
        goto value;
    }
    if (*P != close)
        Fail(P >= End ? "Unexpected end of text" : close == '}' ? "Expected ',' or '}'" : "Expected ',' or ']'", P);
    CloseContainer<Build>();
    close = CloseOfTop();
    goto afterValue;
key:
    if (*P != '"') {
        SkipSpace();
        if (*P != '"')
            Fail(P >= End ? "Unexpected end of text" : "Expected a member name in double quotation marks", P);
    }
    if constexpr (Build) {
        Pending.push_back(static_cast<std::uint32_t>(Doc->Nodes.size()));
        NoteMemberName(ParseString<Build>());
    } else {
        ParseString<Build>();
    }
    if (*P != ':') {
        SkipSpace();
        if (*P != ':')
            Fail(P >= End ? "Unexpected end of text" : "Expected ':'", P);
    }
    ++P;
    goto value;
done:
    Stop = static_cast<std::size_t>(P - Begin);
    if constexpr (Build)
        Doc->Stop = Stop;
    if (mode == TJsonParseMode::Whole) {
        SkipSpace();
        if (P != End)
            Fail(JsonTrailingTextReason.data(), P);
    }
}

} // namespace tarnwick
