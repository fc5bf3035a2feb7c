/*
 * Scans SQL text character by character for the connection layer. SkipQuotedOrComment is the
 * shared step: the parameter rewriter and the script splitter both call it at each position and
 * copy or jump over whatever region it reports, so ":" and ";" inside quotes, dollar quotes and
 * comments never count. The rewriter turns ":name" into numbered placeholders. The splitter tracks
 * parenthesis and BEGIN/CASE depth to decide which ";" ends a statement.
 */
#include "connection/SqlLexer.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>

namespace tarnwick {
namespace {

bool IsIdentStart(char c)
{
    // Bytes of 0x80 and above count as letters, so names in UTF-8 start and continue an
    // identifier.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

std::size_t SkipQuoted(std::string_view text, std::size_t pos, char quote, bool backslashEscapes)
{
    // pos is the opening quote. Scanning starts after it and returns the index just past the
    // closing quote.
    std::size_t i = pos + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (backslashEscapes && c == '\\') {
            // With escapes on, the backslash and the character after it are both skipped, so in
            // E'a\'b' the escaped quote does not close the string.
            i += 2;
            continue;
        }
        if (c == quote) {
            // In 'it''s' the pair '' is stepped over as one character, and the string closes only
            // at the last quote.
            if (i + 1 < text.size() && text[i + 1] == quote) {   // doubled quote stays inside
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote runs to the end of the text.
    return text.size();
}

std::size_t SkipBlockComment(std::string_view text, std::size_t pos)
{
    // Block comments nest in PostgreSQL.
    int depth = 0;
    std::size_t i = pos;
    while (i < text.size()) {
        if (text.compare(i, 2, "/*") == 0) {
            ++depth;
            i += 2;
        } else if (text.compare(i, 2, "*/") == 0) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return text.size();
}

// "$tag$" or "$$" at pos; the length of the tag with both dollars, 0 when none.
std::size_t DollarTagLength(std::string_view text, std::size_t pos)
{
    // "$$" gives 2 through the empty-tag path. "$fn$" walks over "fn" and gives 4. "$1" gives 0,
    // because a digit cannot start a tag.
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] != '$') {
        if (!IsIdentStart(text[i]))
            return 0;   // "$1" is a positional parameter
        while (i < text.size() && IsSqlIdentChar(text[i]) && text[i] != '$')
            ++i;
    }
    return i < text.size() && text[i] == '$' ? i - pos + 1 : 0;
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A piece counts as a statement only if some character outside blanks and comments remains. For
// example, "-- note" alone is dropped.
bool HasContent(std::string_view piece)
{
    std::size_t i = 0;
    while (i < piece.size()) {
        if (IsBlank(piece[i])) {
            ++i;
            continue;
        }
        const bool comment = piece.compare(i, 2, "--") == 0 || piece.compare(i, 2, "/*") == 0;
        if (!comment)
            return true;
        // At a comment start this always moves forward, past a block comment or up to the newline
        // that ends a line comment.
        i = SkipQuotedOrComment(piece, i);
    }
    return false;
}

} // namespace

bool IsSqlIdentChar(char c)
{
    return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}

// For example, ab"c becomes "ab""c".
std::string QuoteIdentifier(std::string_view name)
{
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('"');
    for (const char c : name) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::size_t SkipQuotedOrComment(std::string_view text, std::size_t pos)
{
    const char c = text[pos];
    // Only the dollar case uses this. A "$" right after an identifier character is part of the
    // name.
    const bool afterIdent = pos > 0 && IsSqlIdentChar(text[pos - 1]);
    switch (c) {
    case '\'': {
        // E'..' takes backslash escapes; the E must be a word of its own.
        const bool escaped = pos > 0 && (text[pos - 1] == 'E' || text[pos - 1] == 'e')
                             && !(pos > 1 && IsSqlIdentChar(text[pos - 2]));
        return SkipQuoted(text, pos, '\'', escaped);
    }
    case '"':
        return SkipQuoted(text, pos, '"', false);
    case '-':
        if (text.compare(pos, 2, "--") == 0) {
            const std::size_t end = text.find('\n', pos);
            // The newline itself is not consumed, so it stays in the copied or trimmed text.
            return end == std::string_view::npos ? text.size() : end;
        }
        // A single "-" is an operator, and returning pos tells the caller nothing was skipped.
        return pos;
    case '/':
        return text.compare(pos, 2, "/*") == 0 ? SkipBlockComment(text, pos) : pos;
    case '$': {
        if (afterIdent)
            return pos;   // a "$" inside an identifier such as a$b
        const std::size_t tagLength = DollarTagLength(text, pos);
        if (tagLength == 0)
            return pos;
        const std::string_view tag = text.substr(pos, tagLength);
        // The body ends at the next occurrence of the identical tag. In "$fn$ a $$ b $fn$" the
        // inner "$$" does not close it.
        const std::size_t close = text.find(tag, pos + tagLength);
        return close == std::string_view::npos ? text.size() : close + tagLength;
    }
    default:
        return pos;
    }
}

TParsedSql ParseNamedParams(std::string_view sql)
{
    TParsedSql parsed;
    parsed.text.reserve(sql.size() + 8);
    std::vector<std::string> lowerNames;
    std::size_t i = 0;
    while (i < sql.size()) {
        // Skipped regions are copied unchanged, so ":x" inside quotes or comments stays as
        // written.
        const std::size_t skipped = SkipQuotedOrComment(sql, i);
        if (skipped != i) {
            parsed.text.append(sql.substr(i, skipped - i));
            i = skipped;
            continue;
        }
        const char c = sql[i];
        if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {   // a cast
            parsed.text.append("::");
            i += 2;
            continue;
        }
        const bool startsName = c == ':' && i + 1 < sql.size() && IsIdentStart(sql[i + 1])
                                && !(i > 0 && (IsSqlIdentChar(sql[i - 1]) || sql[i - 1] == ']'));
        if (!startsName) {
            parsed.text.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // Unlike identifiers in general, a name stops at "$".
        while (end < sql.size() && IsSqlIdentChar(sql[end]) && sql[end] != '$')
            ++end;
        const std::string_view name = sql.substr(i + 1, end - i - 1);
        const std::string lower = LowerAscii(name);
        auto found = std::find(lowerNames.begin(), lowerNames.end(), lower);
        if (found == lowerNames.end()) {
            lowerNames.push_back(lower);
            parsed.names.emplace_back(name);
            found = lowerNames.end() - 1;
        }
        parsed.text.push_back('$');
        // Numbers follow first appearance. For example, "select :a, :B, :A::int" becomes "select
        // $1, $2, $1::int" with names {"a", "B"}: ":A" reuses 1 because "a" is already listed, and
        // the "::" after it is copied as a cast.
        parsed.text.append(std::to_string(found - lowerNames.begin() + 1));
        i = end;
    }
    return parsed;
}

std::vector<std::string> SplitSqlScript(std::string_view script)
{
    std::vector<std::string> statements;
    auto addPiece = [&](std::size_t from, std::size_t to) {
        const std::string_view piece = Trim(script.substr(from, to - from));
        if (HasContent(piece))
            statements.emplace_back(piece);
    };
    // As psql: a ";" inside parentheses, or inside BEGIN ... END or CASE ... END
    // (SQL-standard function bodies), does not end the statement. A BEGIN that is
    // the statement's first word starts a transaction and does not count.
    int parenDepth = 0;
    // Without the first-word rule, "BEGIN; insert ...; COMMIT;" would be one statement. With it,
    // that script splits into three statements.
    int beginDepth = 0;
    int wordCount = 0;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < script.size()) {
        const std::size_t skipped = SkipQuotedOrComment(script, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const char c = script[i];
        // Words are read whole, so "begin_date" or "endpoint" never changes the depth.
        if (IsIdentStart(c) && !(i > 0 && IsSqlIdentChar(script[i - 1]))) {
            std::size_t end = i + 1;
            while (end < script.size() && IsSqlIdentChar(script[end]))
                ++end;
            const std::string word = LowerAscii(script.substr(i, end - i));
            ++wordCount;
            // "create function f() ... begin atomic select 1; end;" raises the depth at "begin",
            // ignores the inner ";", and comes back to 0 at "end", so it is one statement.
            if ((word == "begin" || word == "case") && wordCount > 1)
                ++beginDepth;
            else if (word == "end" && beginDepth > 0)
                --beginDepth;
            i = end;
            continue;
        }
        if (c == '(')
            ++parenDepth;
        else if (c == ')' && parenDepth > 0)
            --parenDepth;
        else if (c == ';' && parenDepth == 0 && beginDepth == 0) {
            addPiece(start, i);
            // The next statement starts after the ";", and its word count restarts for the
            // first-word BEGIN rule.
            start = i + 1;
            wordCount = 0;
        }
        ++i;
    }
    // Text after the last ";" becomes a final statement if it has content.
    addPiece(start, script.size());
    return statements;
}

} // namespace tarnwick
