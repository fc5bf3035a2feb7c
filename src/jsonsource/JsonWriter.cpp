// The compact serialiser of TJsonValue.
#include "jsonsource/JsonDocument.h"

#include <array>

namespace tarnwick {
namespace {

// Bytes that cannot be copied as they are: control characters, the quote, the
// backslash, "/" and the lead bytes of characters above U+00FF (0xC4 and up).
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = true;
    t['"'] = t['\\'] = t['/'] = true;
    for (int c = 0xC4; c < 0x100; ++c)
        t[c] = true;
    return t;
}();

void AppendHex4(std::string& out, unsigned unit)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(unit >> shift) & 0xF];
}

// Decodes the UTF-8 sequence at s[i]; returns its length, or 0 when it is not valid.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (c >= 0xF8 || i + len > s.size())
        return 0;
    cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8:
    // escaping them would write text that does not parse back.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void AppendJsonString(std::string& out, std::string_view s)
{
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!kNeedsEscape[c]) {
            ++i;
            continue;
        }
        out.append(s, run, i - run);
        std::size_t len = 1;
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20) {
                AppendHex4(out, c);
                break;
            }
            char32_t cp = 0;
            len = DecodeUtf8(s, i, cp);
            if (len == 0) {   // not UTF-8: keep the byte rather than lose it
                out += static_cast<char>(c);
                len = 1;
            } else if (cp >= 0x10000) {
                cp -= 0x10000;
                AppendHex4(out, 0xD800 + (cp >> 10));
                AppendHex4(out, 0xDC00 + (cp & 0x3FF));
            } else {
                AppendHex4(out, cp);
            }
        }
        i += len;
        run = i;
    }
    out.append(s, run, s.size() - run);
    out += '"';
}

} // namespace

void TJsonValue::AppendJson(std::string& out) const
{
    switch (Kind()) {
    case TJsonKind::Undefined:
    case TJsonKind::Null: out += "null"; return;
    case TJsonKind::Boolean:
    case TJsonKind::Number: out += View(); return;
    case TJsonKind::String: AppendJsonString(out, View()); return;
    case TJsonKind::Array: {
        out += '[';
        const std::size_t n = Count();
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                out += ',';
            Element(i).AppendJson(out);   // depth is bounded by the parser's nesting limit
        }
        out += ']';
        return;
    }
    case TJsonKind::Object: {
        out += '{';
        const std::size_t n = Count();
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                out += ',';
            AppendJsonString(out, MemberName(i));
            out += ':';
            MemberValue(i).AppendJson(out);
        }
        out += '}';
        return;
    }
    }
}

} // namespace tarnwick
