/*
 * Small string_view helpers for trimming, splitting and cutting text around a substring or
 * character. Trimming treats every byte up to and including the space as blank, and keeps bytes
 * above 127 such as the bytes of UTF-8 characters.
 */
#include "jsonsource/StringUtils.h"

namespace tarnwick {
namespace {
// The cast to unsigned char keeps bytes above 127 from turning negative and so counting as blank.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
} // namespace

std::string_view TrimLeft(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.substr(i);
}

std::string_view TrimRight(std::string_view text)
{
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1]))
        --n;
    return text.substr(0, n);
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

// substr clamps its length, so a prefix longer than the text compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Only the whole text is trimmed, not the pieces: " a | b " gives {"a "," b"}. Adjacent separators
// give empty pieces, and empty text gives one empty piece.
void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& pieces)
{
    pieces.clear();
    text = Trim(text);
    if (separator.empty()) {
        pieces.emplace_back(text);
        return;
    }
    for (std::size_t at; (at = text.find(separator)) != std::string_view::npos;) {
        pieces.emplace_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    pieces.emplace_back(text);
}

// A missing sub and a sub at the very end both give an empty string; TextBefore likewise gives an
// empty string when sub is missing.
std::string TextAfter(std::string_view text, std::string_view sub)
{
    const std::size_t at = text.find(sub);
    return at == std::string_view::npos ? std::string() : std::string(text.substr(at + sub.size()));
}

std::string TextBefore(std::string_view text, std::string_view sub)
{
    const std::size_t at = text.find(sub);
    return at == std::string_view::npos ? std::string() : std::string(text.substr(0, at));
}

// Without c the whole text is returned.
std::string TextAfterLastChar(std::string_view text, char c)
{
    const std::size_t at = text.rfind(c);
    return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

// Removes at most one trailing c, so "a//" becomes "a/".
std::string RemoveTrailingChar(std::string_view text, char c)
{
    if (!text.empty() && text.back() == c)
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace tarnwick
