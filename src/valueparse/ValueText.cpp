/*
 * Trims, replaces and unquotes text for the value parsers. Each helper works on a copy or a view
 * of its input, and the trimming steps share one test for blank bytes.
 */
#include "valueparse/ValueText.h"

namespace tarnwick::valuetext {
namespace {

// Any byte up to and including the space counts as blank, control characters too. The unsigned
// cast keeps bytes of 0x80 and above, such as UTF-8, from counting.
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

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    // An empty `from` would match at every position, so the text is returned as it is.
    if (from.empty())
        return text;
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again: from "a" to "aa" on "a" gives "aa".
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
    // Reached only without a closing mark. A text ending in a doubled mark, as in 'ab'', still
    // ends with q and gives ab'.
    return text.size() > 1 && text.back() == q ? inner : std::string(text);
}

} // namespace tarnwick::valuetext
