/*
 * Checks the SQL lexer against tables of cases: named parameters turned into numbered
 * placeholders, scripts split into statements, and identifiers quoted. Each table is walked with
 * SCOPED_TRACE, so a failing expectation names the input that caused it.
 */
#include "connection/SqlLexer.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// `text` is the rewritten SQL and `names` the parameters in order of first use. A repeat reuses
// its number, with case ignored: ":a, :b, :A" gives "$1, $2, $1" and names {"a", "b"}.
struct ParamCase {
    const char* sql;
    const char* text;
    std::vector<std::string> names;
};

// A colon does not start a parameter inside quotes (including E'' strings with a backslash-escaped
// quote), line or nested block comments, or dollar quotes. It also does not start one as part of a
// :: cast, or after a digit or name as in arr[1:n]. An unterminated quote runs to the end of the
// text.
TEST(SqlLexer, NamedParamsBecomeNumberedAndSkipCastsQuotesAndComments)
{
    const ParamCase cases[] = {
        {"select :a, :b, :A", "select $1, $2, $1", {"a", "b"}},
        {"select :p_a_b_0, :p_a_b_0_001", "select $1, $2", {"p_a_b_0", "p_a_b_0_001"}},
        {"select x::int, :v::text", "select x::int, $1::text", {"v"}},
        {"select ':no', \":no\", E'\\':no', 'it''s :no'", "select ':no', \":no\", E'\\':no', 'it''s :no'", {}},
        {"select 1 -- :no\n, :yes", "select 1 -- :no\n, $1", {"yes"}},
        {"select /* :no /* nested :no */ */ :yes", "select /* :no /* nested :no */ */ $1", {"yes"}},
        {"select $f$ :no $f$, $$ :no $$, :yes", "select $f$ :no $f$, $$ :no $$, $1", {"yes"}},
        {"select arr[1:n], a:b", "select arr[1:n], a:b", {}},
        {"select 'unterminated :no", "select 'unterminated :no", {}},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.sql);
        const TParsedSql parsed = ParseNamedParams(c.sql);
        EXPECT_EQ(parsed.text, c.text);
        EXPECT_EQ(parsed.names, c.names);
    }
}

// Expected statements are trimmed and lose their semicolon. Comments stay attached to the
// statement they sit in, and pieces holding only blanks or comments are dropped.
struct SplitCase {
    const char* script;
    std::vector<std::string> statements;
};

// Semicolons inside quotes, dollar-quoted bodies, comments, parentheses or a BEGIN ATOMIC body do
// not end a statement, while a plain "begin;" does. "$1" and "a$b$c" are not read as dollar
// quotes.
TEST(SqlLexer, SplitsScriptsLikePsql)
{
    const SplitCase cases[] = {
        {"select 1; select 2;", {"select 1", "select 2"}},
        {"select ';'; select \"a;b\" from t", {"select ';'", "select \"a;b\" from t"}},
        {"create function f() returns int as $body$ begin return 1; end $body$ language plpgsql; select f()",
         {"create function f() returns int as $body$ begin return 1; end $body$ language plpgsql", "select f()"}},
        {"select 1 -- a; comment\n; /* c; d */ select 2", {"select 1 -- a; comment", "/* c; d */ select 2"}},
        {"create rule r as on insert to t do also (insert into a values (1); insert into b values (2)); select 3",
         {"create rule r as on insert to t do also (insert into a values (1); insert into b values (2))",
          "select 3"}},
        {"  ;\n-- only a comment\n; /* and another */ ;", {}},
        {"select E'\\';'; select 2", {"select E'\\';'", "select 2"}},
        {"select $1; select a$b$c from t", {"select $1", "select a$b$c from t"}},
        {"create function f() returns int language sql begin atomic select 1; select case when true then 2 end; "
         "end; select f()",
         {"create function f() returns int language sql begin atomic select 1; select case when true then 2 end; end",
          "select f()"}},
        {"begin; insert into t values (1); end; select 2", {"begin", "insert into t values (1)", "end", "select 2"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(SplitSqlScript(c.script), c.statements);
    }
}

TEST(SqlLexer, QuoteIdentifierDoublesInnerQuotes)
{
    EXPECT_EQ(QuoteIdentifier("plain"), "\"plain\"");
    EXPECT_EQ(QuoteIdentifier("My \"Odd\" Name"), "\"My \"\"Odd\"\" Name\"");
}

} // namespace
} // namespace tarnwick
