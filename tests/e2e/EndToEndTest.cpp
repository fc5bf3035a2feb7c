// The built program as a person or a scheduled job runs it: the example session
// from the repository into the real server, a run with a rejected record, a
// missing session file, and the preview.
#include "ProgramFixture.h"

#include <gtest/gtest.h>

namespace tarnwick::test {
namespace {

// Returns text with only the first occurrence of from replaced by to. If from is absent, the test
// fails without stopping, the message names from, and text comes back unchanged so the rest of the
// run still shows what happened.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(EndToEndDb, ExampleSessionLoadsEveryValueAsTheFileWroteIt)
{
    // The example's session and table, with a table name of this test's own.
    Admin.Execute(Replaced(readFile(kRepoRoot + "/examples/orders_table.sql"), "example_orders", Table));
    // Only the DestTable line of the example session is rewritten. If the example stops holding
    // that exact key and value, Replaced fails here rather than loading into the shared example
    // table.
    const std::string session = program.dir.write(
        "orders.jif", Replaced(readFile(kRepoRoot + "/examples/orders.jif"), "DestTable=example_orders", "DestTable=" + Table));
    const std::string log = program.dir.file("run.log");

    // ASSERT rather than EXPECT, so the row and log checks are skipped after a failed run; the log
    // text is printed to show why it failed.
    ASSERT_EQ(program.Run(With({"session=" + session, "logfile=" + log})), 0) << readFile(log);
    // Columns whose member a record lacks are NULL: items holds JSON text only
    // where it is no array of objects, and order 1003 has no first item.
    EXPECT_EQ(Select("select id, customer_name, customer_city, ordered::text, shipped::text, total::text, paid::text,"
                     " first_sku, first_qty, items from " + Table + " order by id"),
              (Rows{{"1001", "Ada Lovelace", "London", "2021-05-06 10:20:30", "2021-05-07", "1234.50", "true", "A-1", "2",
                     "<NULL>"},
                    {"1002", "Jos\xC3\xA9 D'Arcy", "S\xC3\xA3o Paulo", "2021-05-07 08:00:00", "2021-05-09", "99.95",
                     "false", "C-3", "5", "<NULL>"},
                    {"1003", "\xE7\x8E\x8B\xE8\x8A\xB3", "\xE4\xB8\x8A\xE6\xB5\xB7", "2021-05-08 17:45:00", "<NULL>",
                     "0.50", "false", "<NULL>", "<NULL>", "[]"}}));
    // The first log line is left out of the comparison, and every later line must match in order.
    // An extra, missing or reordered line fails, and the elapsed time has to print as zero.
    const auto lines = LogLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"Start Convert", "[info]\tSourceOptions.PrepareConvert",
                                        "From File: examples/orders.json", "To Table: \"public\".\"" + Table + "\"",
                                        "3 records    Elapsed: 00:00:00", "Total Convert Records: 3", "End Convert"}));
}

TEST_F(EndToEndDb, RejectedRecordGoesToTheBadFileAndTheRunExitsWith1)
{
    // The id column is an integer primary key, so the second record's string id cannot be stored.
    Admin.Execute("create table " + Table + " (id integer primary key, name text)");
    // Record 2 carries a string id with SQL in it, and records 1 and 3 are valid. The expected
    // rows show the text was rejected as a value and never executed.
    const std::string data = program.dir.write("in.json", "[{\"id\": 1, \"name\": \"a\"},\n {\"id\": \"1; drop table x\", "
                                                          "\"name\": \"b\"},\n {\"id\": 3, \"name\": \"c\"}]");
    // Session lines end in CRLF. ErrorsToAllow=50 lets the run go on past the single bad record
    // instead of stopping at it.
    const std::string session = program.dir.write(
        "in.jif", "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\nSourceFile=" + data +
                      "\r\nDataItem=[]\r\nDestSchema=public\r\nDestTable=" + Table +
                      "\r\nLoadType=0\r\nDestFields=id**NULL|name**NULL\r\nErrorsToAllow=50\r\n");
    const std::string log = program.dir.file("run.log");

    // Exit code 1 means the run finished but rejected a record. The missing-session test below
    // expects 2.
    EXPECT_EQ(program.Run(With({"session=" + session, "logfile=" + log})), 1);
    EXPECT_EQ(Select("select id, name from " + Table + " order by id"), (Rows{{"1", "a"}, {"3", "c"}}));
    const auto lines = LogLines(log);
    // The record count covers only the two stored rows; the rejected row is reported after it in
    // the same line.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2 records    Elapsed: 00:00:00.  1 rows can not convert."),
              lines.end()) << readFile(log);
    // The rejected record is written to a file named after the input with _bad.txt, and its value
    // appears verbatim.
    EXPECT_NE(readFile(program.dir.file("in_bad.txt")).find("1; drop table x"), std::string::npos);
}

// One object per line, no field map, load type Replace, through both methods:
// a text holding NUL is one record error kept in the bad-record file, the
// rows around it are stored, and the counts say what the table holds.
TEST_F(EndToEndDb, ATextWithNulIsOneRejectedRecordOnBothMethods)
{
    const std::string data = program.dir.write(
        "in.json", "{\"id\":1,\"s\":\"a\"}\n{\"id\":2,\"s\":\"a\\u0000b\"}\n{\"id\":3,\"s\":\"c\"}\n{\"id\":4,\"s\":\"d\"}\n");
    const std::string session = program.dir.write(
        "in.jif", "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\nSourceFile=" + data +
                      "\r\nDestSchema=public\r\nDestTable=" + Table + "\r\nLoadType=1\r\nErrorsToAllow=50\r\n");
    // The table is created once for both methods. Because the load type replaces, the second run
    // still ends with exactly three rows.
    Admin.Execute("create table " + Table + " (id int, s text)");
    // The write method is chosen on the command line, so both runs share one session file.
    for (const char* method : {"values_array", "copy"}) {
        const std::string log = program.dir.file(std::string(method) + ".log");
        EXPECT_EQ(program.Run(With({"session=" + session, "logfile=" + log, std::string("write_method=") + method})), 1)
            << readFile(log);
        EXPECT_EQ(Select("select id, s from " + Table + " order by id"), (Rows{{"1", "a"}, {"3", "c"}, {"4", "d"}}))
            << method;
        const auto lines = LogLines(log);
        for (const char* line : {"A text holds a NUL character, which the database cannot store",
                                 "3 records    Elapsed: 00:00:00.  1 rows can not convert.", "Total Convert Records: 3"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << method << ": " << line;
        // The exact match shows the bad file holds only this run's record. It starts with a byte
        // order mark, then a header line, then the record, every field quoted and every line ended
        // by CRLF. std::string(1, '\0') is used because a NUL inside a literal would cut the
        // concatenation short.
        EXPECT_EQ(readFile(program.dir.file("in_bad.txt")),
                  "\xEF\xBB\xBF\"id\",\"s\"\r\n\"2\",\"a" + std::string(1, '\0') + "b\"\r\n") << method;
    }
}

TEST_F(EndToEndDb, SetOfFilesLoadsIntoOneTable)
{
    Admin.Execute("create table " + Table + " (id bigint primary key, name text)");
    // 505874924095815681 is above 2^53 (9007199254740992), so a pass through a double would change
    // its digits. "0042" must keep its leading zeros as text.
    program.dir.write("in/a.json", R"([{"id": 505874924095815681, "name": "Zo\u00eb"}, {"id": 2, "name": "0042"}])");
    program.dir.write("in/b.json", "[{\"id\": 3, \"name\": null}]");
    // Both files under in/ load through one session with this field map; b.json adds the third
    // row.
    const std::string session = SetSession("DestFields=id**NULL|name**NULL\r\n");
    const std::string log = program.dir.file("run.log");

    EXPECT_EQ(program.Run(With({"session=" + session, "logfile=" + log})), 0) << readFile(log);
    // id::text compares the big id digit for digit, and order by id puts it after 2 and 3.
    EXPECT_EQ(Select("select id::text, name from " + Table + " order by id"),
              (Rows{{"2", "0042"}, {"3", "<NULL>"}, {"505874924095815681", "Zo\xC3\xAB"}}));
}

TEST_F(EndToEndDb, TheUserLocaleDecidesWhetherACommaBeforeThreeDigitsIsADecimal)
{
    // The locale is only probed and freed at once; the test is skipped where it is not installed.
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    freelocale(german);
    Admin.Execute("create table " + Table + " (k integer, v numeric(10,3), w numeric(10,3))");
    const std::string data = program.dir.write("in.json", R"([{"k": 1, "v": "1,234", "w": "2.5"}])");
    const std::string session = program.dir.write(
        "in.jif", "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\nSourceFile=" + data +
                      "\r\nDataItem=[]\r\nDestSchema=public\r\nDestTable=" + Table +
                      "\r\nLoadType=0\r\nDestFields=k**NULL|v**NULL|w**NULL\r\n");
    const std::string log = program.dir.file("run.log");
    // Under de_DE the comma in "1,234" is a decimal point, giving 1.234. Under en_US and C it
    // groups thousands, giving 1234, which numeric(10,3) prints as 1234.000.
    const std::pair<const char*, const char*> cases[] = {
        {"LC_NUMERIC=de_DE.UTF-8", "1.234"}, {"LC_NUMERIC=en_US.UTF-8", "1234.000"}, {"LC_NUMERIC=C", "1234.000"}};
    for (const auto& [locale, loaded] : cases) {
        // Emptied before each case so the select sees only that run's single row.
        Admin.Execute("delete from " + Table);
        // LC_ALL is unset because it would override LC_NUMERIC. LANG=C.UTF-8 is the base that
        // LC_NUMERIC then overrides.
        program.environment = std::string("env -u LC_ALL LANG=C.UTF-8 ") + locale;
        EXPECT_EQ(program.Run(With({"session=" + session, "logfile=" + log})), 0) << locale << readFile(log);
        // The point of the other field's value stays a point whatever the locale.
        EXPECT_EQ(Select("select v::text, w::text from " + Table), (Rows{{loaded, "2.500"}})) << locale;
    }
}

// A session without a field map: source columns go to the table columns of
// their names (by position only when no name matches), table columns that no
// source column names keep their defaults, a member a record lacks is NULL,
// and a member no column takes is named in the log and ends the run with 1.
TEST_F(EndToEndDb, WithoutAFieldMapColumnsGoByName)
{
    // One run per case: the table's column list, the input lines, the select list, the expected
    // rows and exit code, and a log line that must appear exactly once.
    struct Case {
        std::string Columns;
        std::string Json;
        std::string Select;
        Rows Expected;
        int Exit;
        std::string LogLine;
    };
    std::string late;
    // Twelve records with n from 1 to 12, and only the last has "late". The warning therefore
    // names row 12, yet all 12 rows load and the run exits with 1.
    for (int i = 1; i <= 12; ++i)
        late += "{\"n\": " + std::to_string(i) + (i == 12 ? ", \"late\": \"x\"" : "") + "}\n";
    const std::string byName = "[info]\tColumns mapped by name: each source column goes to the table column of its name ";
    // In the first case only id and v name a table column, so created takes its default (2 of 3).
    // In the third, x and y match nothing and go by position to a and b, while c keeps 'd'. In the
    // fourth, nmae matches no column: nothing loads and the exit is 2.
    const Case cases[] = {
        {"v text, id text, created timestamptz not null default now()",
         "{\"id\": 1, \"v\": \"x\"}\n{\"id\": 2, \"v\": \"\"}\n{\"id\": 3, \"v\": null}\n{\"id\": 4}\n",
         "id, v, created is not null", {{"1", "x", "t"}, {"2", "", "t"}, {"3", "<NULL>", "t"}, {"4", "<NULL>", "t"}}, 0,
         byName + "(2 of 3 table columns)"},
        // Without regard to case, and with "." read as "_".
        {"addr_city text, \"Id\" int", "{\"id\": 1, \"Addr\": {\"City\": \"Oslo\"}}\n", "\"Id\", addr_city",
         {{"1", "Oslo"}}, 0, byName + "(2 of 2 table columns)"},
        {"a text, b text, c text default 'd'", "{\"x\": 1, \"y\": 2}\n", "a, b, c", {{"1", "2", "d"}}, 0,
         "[info]\tColumns mapped by position: no source column has the name of a table column"},
        {"id int, name text", "{\"id\": 1, \"nmae\": \"x\"}\n", "id, name", {}, 2,
         "No column of table " + Table + " has the name of the source columns \"nmae\": add them to the "
         "table or map the fields of the session"},
        {"n int", late, "count(*)", {{"12"}}, 1,
         "[warn]\tTJsonReader: " + program.dir.file("in.json") +
             " Row 12: member \"late\" has no column; its values are not loaded"},
    };
    for (const char* method : {"values_array", "copy"}) {
        for (const Case& c : cases) {
            // Dropped and recreated each time because every case needs a different column list.
            Admin.Execute("drop table if exists " + Table);
            Admin.Execute("create table " + Table + " (" + c.Columns + ")");
            const std::string data = program.dir.write("in.json", c.Json);
            const std::string session = program.dir.write(
                "in.jif", "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\nSourceFile=" +
                              data + "\r\nDataItem=[]\r\nSublevel=2\r\nDestSchema=public\r\nDestTable=" + Table +
                              "\r\nLoadType=1\r\n");
            const std::string log = program.dir.file("run.log");
            // Removed so that lines from an earlier case cannot count toward the exactly-once
            // check.
            std::remove(log.c_str());
            const std::string what = std::string(method) + ": " + c.Columns;
            EXPECT_EQ(program.Run(With({"session=" + session, "logfile=" + log, std::string("write_method=") + method})), c.Exit)
                << what << "\n" << readFile(log);
            // order by 1 sorts on the first selected column of each case.
            EXPECT_EQ(Select("select " + c.Select + " from " + Table + " order by 1"), c.Expected) << what;
            const auto lines = LogLines(log);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), c.LogLine), 1) << what << "\n" << readFile(log);
        }
    }
}

// The files of a set share one writer: each file's columns go by name to the
// fields the first file chose, whatever their order; a field a file lacks is NULL.
TEST_F(EndToEndDb, SetOfFilesWithoutAFieldMapGoesByNameFileByFile)
{
    // The table column order differs from both files' member orders, and note takes its default in
    // every row.
    Admin.Execute("create table " + Table + " (name text, id bigint, note text default 'n')");
    program.dir.write("in/a.json", R"([{"id": 1, "name": "a"}])");
    program.dir.write("in/b.json", R"([{"name": "b", "id": 2}])");
    program.dir.write("in/c.json", R"([{"id": 3}])");
    // An empty extra string means the session has no field map.
    const std::string session = SetSession("");
    const std::string log = program.dir.file("run.log");

    EXPECT_EQ(program.Run(With({"session=" + session, "logfile=" + log})), 0) << readFile(log);
    EXPECT_EQ(Select("select id::text, name, note from " + Table + " order by id"),
              (Rows{{"1", "a", "n"}, {"2", "b", "n"}, {"3", "<NULL>", "n"}}));
}

TEST_F(EndToEndDb, MissingSessionFileExitsWith2)
{
    const std::string missing = program.dir.file("missing.jif");
    const std::string log = program.dir.file("run.log");
    EXPECT_EQ(program.Run(With({"session=" + missing, "logfile=" + log})), 2);
    // The error goes to the log file as its only line, even though no session could be read.
    EXPECT_EQ(LogLines(log), std::vector<std::string>{"[error]\tsession file: " + missing + " not exists."});
}

TEST(EndToEnd, PreviewPrintsTheRowsAsCsvWithoutADatabase)
{
    // No database fixture: preview runs without one.
    Program program;
    // rows=2 limits the output to the first two records. The expected header shows nested members
    // flattened into dotted names.
    EXPECT_EQ(program.Run({"preview=examples/orders.json", "dataitem={}|orders", "sublevel=2", "rows=2"}), 0)
        << readFile(program.err);
    // Dates, decimals and booleans come out in the preview's own formats. The decimal comma forces
    // quotes because the comma also separates CSV fields, and every line ends in CRLF.
    EXPECT_EQ(readFile(program.out),
              "id,customer.name,customer.city,ordered,shipped,total,paid,items.sku,items.qty,items\r\n"
              "1001,Ada Lovelace,London,2021-05-06 10:20:30,07/05/2021,\"1234,50\",yes,A-1,2,\r\n"
              "1002,Jos\xC3\xA9 D'Arcy,S\xC3\xA3o Paulo,2021-05-07 08:00:00,09/05/2021,\"99,95\",no,C-3,5,\r\n");

    // A missing preview file exits with 2, writes nothing to standard output and one line to
    // standard error naming the file.
    EXPECT_EQ(program.Run({"preview=examples/missing.json"}), 2);
    EXPECT_EQ(readFile(program.out), "");
    const std::string error = readFile(program.err);
    EXPECT_NE(error.find("missing.json"), std::string::npos);
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

TEST(EndToEnd, HelpNamesThePreviewAndTheExitCodes)
{
    // Each of the three spellings must print the same two markers and exit with 0.
    for (const char* ask : {"--help", "-h", "help"}) {
        Program program;
        EXPECT_EQ(program.Run({ask}), 0) << ask;
        const std::string text = readFile(program.out);
        EXPECT_NE(text.find("preview=FILE"), std::string::npos) << ask;
        EXPECT_NE(text.find("Exit codes:"), std::string::npos) << ask;
    }
}

} // namespace
} // namespace tarnwick::test
