#pragma once
// Lexical helpers shared by the named-parameter parser and the script splitter.
// Both must step over the same regions of SQL text where ":" and ";" mean
// nothing: string constants ('..', E'..'), quoted identifiers, dollar-quoted
// bodies and comments.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// When `text[pos]` starts a quoted region or a comment, returns the index just
// past its end (the end of the text when it is never closed); otherwise `pos`.
std::size_t SkipQuotedOrComment(std::string_view text, std::size_t pos);

bool IsSqlIdentChar(char c);

// The name as a PostgreSQL quoted identifier: between double quotes, with every
// inner double quote doubled.
std::string QuoteIdentifier(std::string_view name);

// A statement with ":name" parameters rewritten into libpq's "$1", "$2", ...
// The same name (compared without regard to case) maps to the same number.
// "::" casts, quoted text and comments are left alone.
struct TParsedSql {
    std::string text;                 // with $n placeholders
    std::vector<std::string> names;   // names in order of their number, as first written
};
TParsedSql ParseNamedParams(std::string_view sql);

// Splits a script into statements the way psql does: at ";" outside quotes,
// dollar quotes, comments, parentheses and BEGIN ATOMIC ... END bodies.
// Statements are trimmed and carry no ";"; pieces holding nothing but blanks
// and comments are dropped.
std::vector<std::string> SplitSqlScript(std::string_view script);

} // namespace tarnwick
