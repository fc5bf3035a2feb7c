/*
 * Checks three things done before SQL reaches the server: text substitution, the query-or-script
 * decision, and the recent-files list. TDefinedValuesParser changes the lines it was given in
 * place. ParseDefines fills Values with name=value pairs from DEFINE words, ReplaceReferences
 * swaps &&name for those values, and RemoveDefineLines empties DEFINE lines. Substitute also asks
 * AskValue about each single-& macro still left. ClassifySqlRun judges a text mainly by its first
 * word, and TSqlMruList keeps paths newest first in a registry file.
 */
#include "sqlconsole/core/DefinedValuesParser.h"
#include "sqlconsole/core/SqlMruList.h"
#include "sqlconsole/core/SqlRunKind.h"

#include "platform/Registry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

TEST(DefinedValues, DefineLinesGiveValuesAndStayInTheText)
{
    // Substitute keeps the DEFINE line as it is and replaces only the reference.
    Lines lines = {"DEFINE t=users", "select * from &&t"};
    TDefinedValuesParser parser(lines);
    parser.Substitute();
    EXPECT_EQ(lines, (Lines{"DEFINE t=users", "select * from users"}));
}

TEST(DefinedValues, OnlyLinesStartingWithDefineAreEmptiedForTheServer)
{
    // Only a line whose text begins with DEFINE in capitals is emptied, even after leading blanks;
    // a DEFINE that is quoted, commented or in lower case stays.
    Lines lines = {"  DEFINE t=users", "select 'DEFINE x' from t", "-- DEFINE n=5", "define y=1"};
    TDefinedValuesParser parser(lines);
    parser.RemoveDefineLines();
    EXPECT_EQ(lines, (Lines{"", "select 'DEFINE x' from t", "-- DEFINE n=5", "define y=1"}));
}

TEST(DefinedValues, DefineWordsSplitLikeACommandLine)
{
    struct Case {
        std::string line;
        Lines values;
    };
    const Case cases[] = {
        {"DEFINE a = 1 b=2", {"a=1", "b=2"}},
        {"DEFINE s = \"two words\" x=\"\"", {"s=two words", "x="}},
        {"-- DEFINE n=5", {"n=5"}},                // anywhere in the line
        {"define n=5", {}},                        // upper case only
        {"DEFINE \"\" q=1", {"q=1"}},              // a leading pair of quotes is skipped
        {"DEFINE a\t=\t1", {"a", "=", "1"}},        // only blanks next to "=" are dropped
        {"DEFINE a  = 1", {"a", "=1"}},            // one pass each: one blank stays
    };
    // Each case gets a parser of its own, so Values holds only that line's definitions.
    for (const Case& c : cases) {
        Lines lines = {c.line};
        TDefinedValuesParser parser(lines);
        parser.ParseDefines();
        EXPECT_EQ(parser.Values, c.values) << c.line;
    }
}

TEST(DefinedValues, ReferencesMatchWholeNamesWithoutRegardToCase)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"select &&T, &&t from x", "select 7, 7 from x"},
        {"select &&tx, &&t", "select &&tx, 7"},     // no definition: unchanged
        {"select &&t||'a'", "select 7||'a'"},
        {"select '&&t'", "select '7'"},             // also inside quotes
        {"select &&v", "select &&t"},               // a value is not searched again
        {"select a && b", "select a && b"},
    };
    for (const Case& c : cases) {
        // Every case uses the same definitions: t is 7, and v holds the literal text &&t.
        Lines lines = {"DEFINE t=7 v=&&t", c.text};
        TDefinedValuesParser parser(lines);
        parser.ParseDefines();
        // ParseDefines runs first here, so Values is filled before the references are replaced.
        parser.ReplaceReferences();
        EXPECT_EQ(lines[1], c.expected) << c.text;
    }
}

TEST(DefinedValues, RemainingMacrosAreAskedOnceEachInOrder)
{
    // Single-& macros in code are asked about; &q inside single quotes, double quotes, a line
    // comment or a block comment is not, and neither are the && forms.
    Lines lines = {"select &b, &A, '&q', \"&q\" -- &q", "from t where x = &a and y && z and &&zz = 1", "/* &q */"};
    TDefinedValuesParser parser(lines);
    Lines asked;
    // Records each name asked, answers 2 for b and empty text for any other name.
    parser.AskValue = [&](const std::string& name) {
        asked.push_back(name);
        return name == "b" ? std::string("2") : std::string();   // Cancel gives empty text
    };
    parser.Substitute();
    // A is asked once, and its empty answer also fills &a later, so names match without regard to
    // case and each name is asked only once.
    EXPECT_EQ(asked, (Lines{"b", "A"}));
    EXPECT_EQ(lines, (Lines{"select 2, , '&q', \"&q\" -- &q", "from t where x =  and y && z and &&zz = 1", "/* &q */"}));

    // With no macro in the text, Substitute must not call AskValue at all.
    Lines none = {"select 1"};
    TDefinedValuesParser quiet(none);
    quiet.AskValue = [&](const std::string&) -> std::string { ADD_FAILURE(); return {}; };
    quiet.Substitute();
}

TEST(SqlRunKind, FirstWordDecidesQueryOrScript)
{
    struct Case {
        std::string text;
        bool query;
        bool recordCount;
    };
    const Case cases[] = {
        {"select 1", true, true},
        {"  \r\n\tSeLeCt 1", true, true},
        {"PRAGMA x", true, false},
        {"select * from t pivot (x)", true, false},
        {"select *\npivot", true, true},          // only " pivot" with a blank
        {"with a as (select 1) select * from a", false, true},
        {"insert into t values (1)", false, true},
        {"", false, true},
        {"(select 1)", false, true},
    };
    // RecordCount is compared only for queries; for scripts its value is not checked.
    for (const Case& c : cases) {
        const TSqlRunKind kind = ClassifySqlRun(c.text);
        EXPECT_EQ(kind.Query, c.query) << c.text;
        if (kind.Query) {
            EXPECT_EQ(kind.RecordCount, c.recordCount) << c.text;
        }
    }
}

TEST(SqlMruList, AddsNewestFirstUnderItsKeyAndKeepsTheLimit)
{
    const test::TempDir dir;
    const std::string file = dir.file("registry.ini");
    TSqlMruList list(file);
    // Adds kMaxItems + 1 paths, numbered 0 to kMaxItems, which overflows the list by one so that
    // path 0 drops out.
    for (std::size_t i = 0; i <= TMruList::kMaxItems; ++i)
        list.Add("/sql/" + std::to_string(i) + ".sql");
    // Adding a path already present moves it to the front without a second copy, so the count
    // stays at kMaxItems.
    list.Add("/sql/5.sql");

    const std::vector<std::string> items = list.Items().Items();
    ASSERT_EQ(items.size(), TMruList::kMaxItems);
    EXPECT_EQ(items[0], "/sql/5.sql");
    EXPECT_EQ(items[1], "/sql/9.sql");
    EXPECT_EQ(items.back(), "/sql/1.sql");   // "0" was the oldest and went first

    TRegistry registry(file);
    // The list is saved into the file passed to its constructor, under this key.
    EXPECT_TRUE(registry.KeyExists("Software\\Ovelmark\\Tarnwick\\SqlFileList"));
}

} // namespace
} // namespace tarnwick
