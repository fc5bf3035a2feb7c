#include "valueparse/ValueText.h"

namespace tarnwick::valuetext {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upper(c);
    return out;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lower(c);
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

std::size_t FindNoCase(std::string_view text, std::string_view part)
{
    if (part.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (EqualsNoCase(text.substr(i, part.size()), part))
            return i;
    }
    return std::string_view::npos;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Dequoted(std::string_view text, char q)
{
    if (text.empty() || text.front() != q)
        return std::string(text);
    std::string inner;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != q) {
            inner += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == q) {
            inner += q;
            ++i;
        } else {
            return inner;   // closing mark; whatever follows is dropped
        }
    }
    return text.size() > 1 && text.back() == q ? inner : std::string(text);
}

} // namespace tarnwick::valuetext
