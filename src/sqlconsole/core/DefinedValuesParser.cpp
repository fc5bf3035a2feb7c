/*
 * Carries out the substitution before a run, working in place on the caller's `Lines`.
 * `ParseDefines` gathers "name=value" words from the lines holding DEFINE, and `ReplaceReferences`
 * puts those values in place of "&&name". `AskMacros` then asks for each remaining "&name" and
 * splices in the answers. `Substitute` runs the steps in that order, so a "&name" brought in by a
 * defined value is then asked as a macro. `RemoveDefineLines` is a separate step.
 */
#include "sqlconsole/core/DefinedValuesParser.h"

#include "connection/SqlLexer.h"

#include <cctype>

namespace tarnwick {
namespace {

bool IsNameChar(char c)
{
    // The cast to unsigned char keeps bytes above 127 from reaching isalnum as negative values.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The comparison folds case byte by byte with tolower, so both texts must have the same length
    // in bytes.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Matches are replaced left to right without overlap, and replaced text is not searched again:
// with " =" and "=", "a = 1" becomes "a= 1".
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size())
        out.append(text, pos, hit - pos).append(to);
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

// Where a macro starts at `pos` ("&" then a name, not part of "&&"), the end
// of its name; otherwise `pos`.
std::size_t MacroEnd(const std::string& text, std::size_t pos)
{
    // "&" fails as a macro start when it is part of "&&" on either side, ends the text, or is
    // followed by a digit or a character that is not a name character. For "x &&y" neither
    // ampersand qualifies, while for "&ab+" at 0 the result is 3.
    if (text[pos] != '&' || (pos > 0 && text[pos - 1] == '&') || pos + 1 >= text.size()
        || text[pos + 1] == '&' || std::isdigit(static_cast<unsigned char>(text[pos + 1])) != 0
        || !IsNameChar(text[pos + 1]))
        return pos;
    std::size_t end = pos + 1;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    return end;
}

// Calls `onMacro(start, end)` for each macro of the text, outside quotes and comments.
template <typename F>
void ForEachMacro(const std::string& text, F onMacro)
{
    for (std::size_t i = 0; i < text.size();) {
        // A quoted text or comment starting at `i` is stepped over whole, so an "&" inside it is
        // never taken.
        const std::size_t skipped = SkipQuotedOrComment(text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const std::size_t end = MacroEnd(text, i);
        if (end != i) {
            onMacro(i, end);
            i = end;
        } else {
            ++i;
        }
    }
}

} // namespace

// Lines are split at line breaks; "a\r\nb\n" gives {"a","b"}, "a\n\nb" gives {"a","","b"}, and an
// empty text gives no lines.
std::vector<std::string> SplitSqlLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF counts as one break, not two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += text[i];
        }
    }
    // Only a non-empty tail is added, so a final line break adds no empty last line.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::string JoinSqlLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

std::vector<std::string> SplitCommandWords(const std::string& text)
{
    std::vector<std::string> words;
    // Bytes from 0 to 32 are blank; bytes above 127 count as word characters.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t p = 0;
    // The text is taken to end at its first NUL.
    const std::size_t n = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
    for (;;) {
        for (;;) {
            while (p < n && blank(text[p]))
                ++p;
            // A pair of double quotes standing before a word is skipped, so `"" x` gives {"x"}.
            if (p + 1 < n && text[p] == '"' && text[p + 1] == '"')
                p += 2;
            else
                break;
        }
        if (p >= n)
            break;
        std::string word;
        while (p < n && !blank(text[p])) {
            // A quote inside a word groups characters up to the closing quote: c="two words" gives
            // the single word c=two words. An unclosed quote runs to the end of the text.
            if (text[p] == '"') {
                ++p;
                while (p < n && text[p] != '"')
                    word += text[p++];
                if (p < n)
                    ++p;
            } else {
                word += text[p++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::vector<std::string> FindSqlMacros(const std::string& text)
{
    std::vector<std::string> names;
    ForEachMacro(text, [&](std::size_t start, std::size_t end) {
        // The name is kept without its "&". Names that differ only in case are kept once, in their
        // first spelling.
        const std::string name = text.substr(start + 1, end - start - 1);
        for (const std::string& known : names)
            if (SameText(known, name))
                return;
        names.push_back(name);
    });
    return names;
}

void TDefinedValuesParser::RemoveDefineLines()
{
    for (std::string& line : Lines) {
        std::size_t start = 0;
        while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ')
            ++start;
        // The test is case-sensitive, so a line starting with "define" is kept.
        if (line.compare(start, 6, "DEFINE") == 0)
            line.clear();
    }
}

bool TDefinedValuesParser::FindValue(const std::string& name, std::string& value) const
{
    for (const std::string& entry : Values) {
        const std::size_t eq = entry.find('=');
        // Entries without "=" or starting with it never match. The first match wins, so the
        // earliest DEFINE of a name counts.
        if (eq != std::string::npos && eq > 0 && SameText(entry.substr(0, eq), name)) {
            value = entry.substr(eq + 1);
            return true;
        }
    }
    return false;
}

void TDefinedValuesParser::ParseDefines()
{
    Values.clear();
    for (const std::string& line : Lines) {
        // "DEFINE" is looked for case-sensitively, anywhere in the line; the words after it are
        // definitions, and word 0 (the DEFINE itself) is skipped.
        const std::size_t at = line.find("DEFINE");
        if (at == std::string::npos)
            continue;
        std::string define = line.substr(at);
        // Single blanks around "=" are dropped, so "a = 1" becomes one word, "a=1".
        ReplaceAll(define, " =", "=");
        ReplaceAll(define, "= ", "=");
        std::vector<std::string> words = SplitCommandWords(define);
        for (std::size_t i = 1; i < words.size(); ++i)
            Values.push_back(std::move(words[i]));
    }
}

void TDefinedValuesParser::ReplaceReferences()
{
    if (Values.empty())
        return;
    // One pass over each line: a value is not searched again for references,
    // and "&&ab" is never touched by a definition of "a".
    for (std::string& line : Lines) {
        std::string out;
        std::size_t pos = 0;
        // Each "&&" is taken with the name characters after it; "x &&a y" with a=1 gives "x 1 y".
        for (std::size_t hit; (hit = line.find("&&", pos)) != std::string::npos;) {
            std::size_t end = hit + 2;
            while (end < line.size() && IsNameChar(line[end]))
                ++end;
            std::string value;
            if (end > hit + 2 && FindValue(line.substr(hit + 2, end - hit - 2), value)) {
                out.append(line, pos, hit - pos).append(value);
                pos = end;
            } else {
                // An undefined name, or "&&" with no name, is copied as written and the search
                // goes on after it.
                out.append(line, pos, end - pos);
                pos = end;
            }
        }
        out.append(line, pos, std::string::npos);
        line = std::move(out);
    }
}

void TDefinedValuesParser::AskMacros()
{
    // Macros are found in the whole text, so that a quote opened on one line
    // still hides a "&" on the next.
    std::string text = JoinSqlLines(Lines);
    const std::vector<std::string> names = FindSqlMacros(text);
    if (names.empty())
        return;
    std::vector<std::string> answers;
    // Each distinct name is asked once, in order of first use; a missing `AskValue` gives empty
    // answers.
    for (const std::string& name : names)
        answers.push_back(AskValue ? AskValue(name) : std::string());
    std::string out;
    std::size_t pos = 0;
    // This pass finds the same macros as `FindSqlMacros` did, so every use matches one of `names`,
    // whatever its case.
    ForEachMacro(text, [&](std::size_t start, std::size_t end) {
        const std::string name = text.substr(start + 1, end - start - 1);
        out.append(text, pos, start - pos);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (SameText(names[i], name)) {
                out += answers[i];
                break;
            }
        pos = end;
    });
    out.append(text, pos, std::string::npos);
    // `Lines` is rebuilt from the joined text, so the caller's vector gets the substituted lines.
    Lines = SplitSqlLines(out);
}

void TDefinedValuesParser::Substitute()
{
    // References are replaced before macros are asked, so "&&name" is never mistaken for a macro
    // and values can bring in macros.
    ParseDefines();
    ReplaceReferences();
    AskMacros();
}

} // namespace tarnwick
