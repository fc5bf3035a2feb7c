/*
 * Text helpers that trim ASCII blanks, lowercase only A to Z independently of locale, and replace
 * every occurrence of a substring.
 */
#include "connection/TextUtil.h"

#include <algorithm>

namespace tarnwick {

std::string_view TrimmedText(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // The result views the caller's text. Input that is all blanks or empty gives an empty view.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string TrimText(const std::string& text) { return std::string(TrimmedText(text)); }

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string ReplaceAllText(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes past the inserted text. For example, replacing "a" by "aa" in "aa" gives
    // "aaaa" instead of looping.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

} // namespace tarnwick
