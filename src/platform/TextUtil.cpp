/*
 * ASCII-only case folding and trimming, plus case-insensitive comparison, search and plain
 * replacement. Every comparison folds through the same private lower, so the comparisons agree
 * with each other and leave bytes outside A–Z as they are.
 */
#include "platform/TextUtil.h"

namespace tarnwick {
namespace {

// Only 'A'..'Z' change; UTF-8 lead and continuation bytes lie outside that range and pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

std::string_view TrimmedText(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // The result points into `text`, so it is valid only while the caller's string lives. For "
    // ab \n", first is 2 and the last non-blank is 3, so the length is 2 and the result is "ab".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string TrimText(const std::string& text) { return std::string(TrimmedText(text)); }

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upper(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::size_t FindNoCase(std::string_view text, std::string_view part)
{
    if (part.size() > text.size())
        return std::string_view::npos;
    // An empty part matches at position 0.
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (EqualsNoCase(text.substr(i, part.size()), part))
            return i;
    }
    return std::string_view::npos;
}

std::string ReplaceAllText(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again. Replacing "a" with "aa" in "aa" gives "aaaa".
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

} // namespace tarnwick
