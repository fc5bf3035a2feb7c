/*
 * Holds INI text as a vector of lines, each with its own line break, and answers every lookup by
 * re-parsing those lines rather than keeping a parsed index. Lookups go through findSection, which
 * takes the first matching header and runs to the next header, and then findKey inside that range.
 * Edits change, insert or erase whole lines, so text() rebuilds every untouched line byte for
 * byte. Names and values are checked before any line changes, so a rejected call leaves the
 * document as it was.
 */
#include "platform/IniDocument.h"

#include "platform/Exception.h"
#include "platform/TextUtil.h"

#include <algorithm>

namespace tarnwick::platform {
namespace {

constexpr std::size_t npos = std::string::npos;

std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// "[name]" gives true and the trimmed name; anything after "]" is ignored.
bool parseHeader(std::string_view line, std::string_view& name)
{
    const std::string_view t = trim(line);
    if (t.empty() || t.front() != '[')
        return false;
    // Without a "]" the rest of the line is the name, so "[Main" gives "Main", and "[ Main ] x"
    // gives "Main" too.
    const auto close = t.find(']');
    name = trim(t.substr(1, close == npos ? npos : close - 1));
    return true;
}

// "key=value" gives true with the trimmed key and the raw value text.
bool parseEntry(std::string_view line, std::string_view& key, std::string_view& rawValue)
{
    const std::string_view t = trim(line);
    // Comment lines start with ";" and header lines with "[", so neither counts as an entry even
    // when it holds "=".
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    // The first "=" splits, so "a = b=c" gives key "a" and raw value " b=c"; blanks in the value
    // are left for unquote.
    const auto eq = t.find('=');
    if (eq == npos)
        return false;
    key = trim(t.substr(0, eq));
    rawValue = t.substr(eq + 1);
    return !key.empty();
}

bool isQuote(char c) { return c == '"' || c == '\''; }

std::string_view unquote(std::string_view raw)
{
    std::string_view v = trim(raw);
    // Only a matching pair comes off: 'x' gives x, while a lone quote character or mismatched
    // quotes stay as written.
    if (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Values that reading would change (blanks at either end, enclosing quotes)
// are written inside one pair of quotes, which reading takes off again.
std::string quoteIfNeeded(std::string_view value)
{
    // A value of " a" is written inside double quotes; reading trims nothing inside them and
    // unquote returns " a" again.
    const bool blankAtEnd = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                               value.back() == ' ' || value.back() == '\t');
    const bool enclosed = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (blankAtEnd || enclosed)
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != npos; }

void checkSection(std::string_view section)
{
    // These rules follow parseHeader, which trims the name and stops at the first "]", so such a
    // name would read back as a different one.
    const auto badSection = section.empty() || trim(section) != section || hasLineBreak(section) ||
                            section.find(']') != npos;
    if (badSection)
        throw Exception("Invalid INI section name \"" + std::string(section) + "\"");
}

void checkEntry(std::string_view section, std::string_view key, std::string_view value)
{
    checkSection(section);
    // A leading "[" or ";" would make the line read as a header or a comment, and an "=" would
    // move the split point.
    const auto badKey = key.empty() || trim(key) != key || hasLineBreak(key) || key.find('=') != npos ||
                        key.front() == '[' || key.front() == ';';
    if (badKey)
        throw Exception("Invalid INI key name \"" + std::string(key) + "\"");
    if (hasLineBreak(value))
        throw Exception("Cannot write a line break into INI key \"" + std::string(key) + "\" of section \"" +
                        std::string(section) + "\"");
}

} // namespace

IniDocument::IniDocument(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Splits at each LF; a CR just before it goes into the line break, not the text, so LF and
        // CRLF files both round-trip. Text ending in a break adds no empty last line, and empty
        // text gives no lines.
        const auto lf = text.find('\n', pos);
        Line line;
        if (lf == npos) {
            line.text = std::string(text.substr(pos));
            pos = text.size();
        } else {
            std::size_t end = lf;
            if (end > pos && text[end - 1] == '\r')
                --end;
            line.text = std::string(text.substr(pos, end - pos));
            line.eol = std::string(text.substr(end, lf + 1 - end));
            pos = lf + 1;
        }
        lines_.push_back(std::move(line));
    }
}

std::string IniDocument::text() const
{
    std::string out;
    for (const auto& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

bool IniDocument::sameName(std::string_view a, std::string_view b)
{
    return EqualsNoCase(a, b);
}

IniDocument::Range IniDocument::findSection(std::string_view section) const
{
    std::string_view name;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (!parseHeader(lines_[i].text, name) || !sameName(name, section))
            continue;
        std::size_t end = i + 1;
        // The section runs to the next line that parses as any header, or to the end; a later
        // section of the same name is not joined to it.
        while (end < lines_.size() && !parseHeader(lines_[end].text, name))
            ++end;
        return {i, end};
    }
    return {npos, npos};
}

std::size_t IniDocument::findKey(const Range& range, std::string_view key) const
{
    std::string_view k, raw;
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (parseEntry(lines_[i].text, k, raw) && sameName(k, key))
            return i;
    }
    return npos;
}

bool IniDocument::hasSection(std::string_view section) const
{
    return findSection(section).header != npos;
}

bool IniDocument::hasKey(std::string_view section, std::string_view key) const
{
    bool found = false;
    value(section, key, &found);
    return found;
}

std::string IniDocument::value(std::string_view section, std::string_view key, bool* found) const
{
    const Range r = findSection(section);
    // found is set before the early return, so callers can tell an empty value from an absent key.
    const std::size_t i = r.header == npos ? npos : findKey(r, key);
    if (found)
        *found = i != npos;
    if (i == npos)
        return {};
    std::string_view k, raw;
    parseEntry(lines_[i].text, k, raw);
    return std::string(unquote(raw));
}

std::vector<std::string> IniDocument::sections() const
{
    std::vector<std::string> out;
    std::string_view name;
    for (const auto& l : lines_) {
        if (!parseHeader(l.text, name))
            continue;
        // Keeps the first spelling of each name in file order; a repeat differing only in case is
        // dropped.
        if (std::none_of(out.begin(), out.end(), [&](const std::string& s) { return sameName(s, name); }))
            out.emplace_back(name);
    }
    return out;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const
{
    std::vector<std::string> out;
    const Range r = findSection(section);
    if (r.header == npos)
        return out;
    std::string_view k, raw;
    for (std::size_t i = r.header + 1; i < r.end; ++i) {
        if (!parseEntry(lines_[i].text, k, raw))
            continue;
        if (std::none_of(out.begin(), out.end(), [&](const std::string& s) { return sameName(s, k); }))
            out.emplace_back(k);
    }
    return out;
}

std::string IniDocument::newLineBreak() const
{
    // New lines reuse the first break found, so a CRLF file stays CRLF; a file with no break gets
    // LF.
    for (const auto& l : lines_) {
        if (!l.eol.empty())
            return l.eol;
    }
    return "\n";
}

void IniDocument::addSection(std::string_view section)
{
    checkSection(section);
    if (hasSection(section))
        return;
    const std::string eol = newLineBreak();
    if (!lines_.empty()) {
        // A last line without a break gets one first, otherwise the new header would run onto that
        // line.
        if (lines_.back().eol.empty())
            lines_.back().eol = eol;
        // One blank line between the last section and the new one.
        if (!trim(lines_.back().text).empty())
            lines_.push_back({"", eol});
    }
    lines_.push_back({"[" + std::string(section) + "]", eol});
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    checkEntry(section, key, value);
    std::string text = std::string(key) + "=" + quoteIfNeeded(value);

    addSection(section);
    // Looked up only after addSection, because addSection may just have appended the section.
    const Range r = findSection(section);
    if (const std::size_t i = findKey(r, key); i != npos) {
        // Only the text changes: the line keeps its break and position, and any later duplicate of
        // the key stays as it was.
        lines_[i].text = std::move(text);
        return;
    }
    // After the section's last non-blank line, so blank separators stay below.
    std::size_t at = r.end;
    // Example: lines [S], a=1, blank, [T] give r = {0, 3}; at steps from 3 to 2 over the blank
    // line and stops at a=1, so the new entry goes in at 2. at never drops below header + 1, so
    // lines_[at - 1] is at worst the header.
    while (at > r.header + 1 && trim(lines_[at - 1].text).empty())
        --at;
    const std::string eol = newLineBreak();
    if (lines_[at - 1].eol.empty())
        lines_[at - 1].eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol});
}

bool IniDocument::eraseSection(std::string_view section)
{
    bool erased = false;
    // findSection finds only the first section of a name, so the loop erases and searches again
    // until none is left; each erased range takes the section's comments and blank lines with it.
    for (Range r = findSection(section); r.header != npos; r = findSection(section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r.header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(r.end));
        erased = true;
    }
    return erased;
}

bool IniDocument::deleteKey(std::string_view section, std::string_view key)
{
    const Range r = findSection(section);
    if (r.header == npos)
        return false;
    bool deleted = false;
    std::string_view k, raw;
    // Walks backward so each erase does not shift the lines still to be visited; only the first
    // section of that name is searched, and every copy of the key in it goes.
    for (std::size_t i = r.end; i-- > r.header + 1;) {
        if (parseEntry(lines_[i].text, k, raw) && sameName(k, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            deleted = true;
        }
    }
    return deleted;
}

void truncateToChars(std::string& text, std::size_t maxChars)
{
    // Counts code points by skipping UTF-8 continuation bytes and cuts before the lead byte of the
    // first one past the limit. For "héllo" and 2, the cut falls at byte 3, giving "hé"; maxChars
    // 0 empties any text, and shorter text is left as is.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;   // continuation byte
        if (chars == maxChars) {
            text.resize(i);
            return;
        }
        ++chars;
    }
}

} // namespace tarnwick::platform
