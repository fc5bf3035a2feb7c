// Number texts through every write path of a session run from the command line:
// each number arrives whole, in its field's notation and never rounded to fit
// its column, or its record is refused with the reason in the log and kept in
// the bad-record file, the same way on every path.
#include "ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace tarnwick::test {
namespace {

// A record the run must refuse: its key, its value as the log and bad-record file show it (a JSON
// string without its quotes), and the reason line of its report.
struct Refused {
    int key;
    std::string value;
    std::string message;
};

// One case run over every write path; values are raw JSON texts, so strings keep their quotes, and
// stored holds k and v as the table's text casts print them.
struct NumberItem {
    const char* name;
    const char* column;                // the type of column v
    std::vector<std::string> values;   // v of the records with the keys 1, 2, ...
    Rows stored;                       // k, v of the records that load
    std::vector<Refused> refused;
};

struct WritePath {
    const char* writeMethod;   // empty: the session's own
    const char* loadType;      // 1 Replace, 2 Update, 3 Upsert
    const char* strategy;      // the name the log gives the path
};

// Each entry is one run; the strategy text must lead the second line of each refusal report.
const WritePath kPaths[] = {{"values_array", "1", "TValuesArrayExecutor"},
                            {"copy", "1", "TCopyExecutor"},
                            {"one_by_one", "2", "TOneByOneExecutor"},
                            {"one_by_one", "3", "TOneByOneExecutor"},
                            {"", "2", "TMergeExecutor"},
                            {"", "3", "TMergeExecutor"}};

// For example Rounded("0.1", "bigint", "no") gives "\"0.1\" would be rounded: the field v (bigint)
// keeps no decimal places".
std::string Rounded(const std::string& value, const std::string& type, const std::string& kept)
{
    return "\"" + value + "\" would be rounded: the field v (" + type + ") keeps " + kept + " decimal places";
}

// In the first case keys 1 to 3 are refused while "7", "12.0" and "1e3" load as 7, 12 and 1000; in
// the second "1.234,5" loads as 1234.5.
const NumberItem kItems[] = {
    {"fraction into an integer column",
     "bigint",
     {"12.50", "0.1", "1.5e-7", "7", "12.0", "1e3"},
     {{"4", "7"}, {"5", "12"}, {"6", "1000"}},
     {{1, "12.50", Rounded("12.50", "bigint", "no")},
      {2, "0.1", Rounded("0.1", "bigint", "no")},
      {3, "1.5e-7", Rounded("1.5e-7", "bigint", "no")}}},
    {"text around a number",
     "numeric",
     {"\"(5)\"", "\"tel (555) 123\"", "\"1.234,5\"", "\"-7\""},
     {{"3", "1234.5"}, {"4", "-7"}},
     {{1, "(5)", "\"(5)\" is not a number"}, {2, "tel (555) 123", "\"tel (555) 123\" is not a number"}}},
    {"negative zero", "double precision", {"-0.0", "-1.5"}, {{"1", "-0"}, {"2", "-1.5"}}, {}},
};

class NumberValuesDb : public EndToEndDb {
protected:
    // The table before the run: a row Replace removes, every key for Update, key 1 for Upsert.
    std::vector<int> Seed(const NumberItem& item, const WritePath& path)
    {
        // Each case and path starts from a fresh table of the case's column type.
        Admin.Execute("drop table if exists " + Table);
        Admin.Execute("create table " + Table + " (k int primary key, v " + item.column + ")");
        std::vector<int> keys;
        // Replace gets only key 99, which no expected result lists, so the run must remove it;
        // Update seeds keys 1 to the number of values (1 to 6 in the first case), Upsert only key
        // 1.
        if (std::string(path.loadType) == "1")
            Admin.Execute("insert into " + Table + " values (99, null)");
        else
            for (int k = 1; k <= (std::string(path.loadType) == "2" ? static_cast<int>(item.values.size()) : 1); ++k)
                keys.push_back(k);
        for (const int k : keys)
            Admin.Execute("insert into " + Table + " (k) values (" + std::to_string(k) + ")");
        // The caller expects <NULL> for each seeded key whose record is refused.
        return keys;
    }
    std::string Session(const WritePath& path)
    {
        // ErrorsToAllow=50 is above every case's refusals, so each run goes past them; the
        // returned path becomes the session argument.
        return program.dir.write("in.jif", "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\n"
                                           "SourceFile=" + program.dir.file("in.json") + "\r\nDestSchema=public\r\n"
                                           "DestTable=" + Table + "\r\nLoadType=" + path.loadType +
                                           "\r\nUpdateKey=k\r\nErrorsToAllow=50\r\n");
    }
};

// The lines of the log that report refused values and the outcome.
std::vector<std::string> Reports(const std::vector<std::string>& lines)
{
    // Masks the time up to ".  " or the line end, keeping that ending: "3 records    Elapsed:
    // 00:00:01.25.  2 rows can not convert." becomes "3 records    Elapsed: _.  2 rows can not
    // convert.".
    static const std::regex elapsed(R"(Elapsed: [0-9:.]+?(\.  |$))");
    std::vector<std::string> reports;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A refusal is three lines: error with row and value, strategy line, reason; one cut short
        // at the log's end is dropped.
        if (lines[i].starts_with("Set Value Error") && i + 2 < lines.size())
            reports.insert(reports.end(), {lines[i], lines[i + 1], lines[i + 2]});
        if (lines[i].find(" records    Elapsed: ") != std::string::npos || lines[i].starts_with("Total Convert"))
            reports.push_back(std::regex_replace(lines[i], elapsed, "Elapsed: _$1"));
    }
    return reports;
}

TEST_F(NumberValuesDb, EveryPathStoresTheNumberAsWrittenOrRefusesTheRecord)
{
    for (const NumberItem& item : kItems) {
        std::string json;
        // Keys follow the order of values from 1, e.g. the third case writes {"k": 1, "v": -0.0}
        // then {"k": 2, "v": -1.5}.
        for (std::size_t k = 1; k <= item.values.size(); ++k)
            json += "{\"k\": " + std::to_string(k) + ", \"v\": " + item.values[k - 1] + "}\n";
        program.dir.write("in.json", json);
        for (const WritePath& path : kPaths) {
            SCOPED_TRACE(std::string(item.name) + ", write method " + path.writeMethod + ", load type " + path.loadType);
            const std::vector<int> seeded = Seed(item, path);
            const std::string log = program.dir.file("run.log");
            // Only this run's output is checked, and the absence check below means something.
            std::filesystem::remove(log);
            std::filesystem::remove(program.dir.file("in_bad.txt"));
            std::vector<std::string> args = {"session=" + Session(path), "logfile=" + log};
            if (*path.writeMethod)
                args.push_back(std::string("write_method=") + path.writeMethod);

            // Exit code 0 when the case refuses nothing, 1 otherwise; the log is printed on
            // failure.
            EXPECT_EQ(program.Run(With(args)), item.refused.empty() ? 0 : 1) << readFile(log);

            Rows expected = item.stored;
            // Update in the first case adds keys 1 to 3 as <NULL> beside 4 to 6; Replace seeds
            // none, so row 99 must be gone.
            for (const int k : seeded) {
                const std::string key = std::to_string(k);
                if (std::none_of(expected.begin(), expected.end(), [&](const auto& row) { return row[0] == key; }))
                    expected.push_back({key, "<NULL>"});
            }
            // Numeric order, matching the query's order by k.
            std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return std::stoi(a[0]) < std::stoi(b[0]); });
            EXPECT_EQ(Select("select k::text, v::text from " + Table + " order by k"), expected);

            std::vector<std::string> reports;
            // The bad-record file starts with three fixed bytes and a quoted header, with CRLF
            // line ends; each refused record follows as quoted key and value.
            std::string bad = "\xEF\xBB\xBF\"k\",\"v\"\r\n";
            for (const Refused& r : item.refused) {
                reports.insert(reports.end(), {"Set Value Error, at  Row " + std::to_string(r.key) + ", Col: 1 [v], Value: " + r.value,
                                               std::string(path.strategy) + ".SetValue v", r.message});
                bad += "\"" + std::to_string(r.key) + "\",\"" + r.value + "\"\r\n";
            }
            const std::string loaded = std::to_string(item.stored.size());
            // The suffix appears only when records are refused, with their count.
            reports.push_back(loaded + " records    Elapsed: _" +
                              (item.refused.empty() ? "" : ".  " + std::to_string(item.refused.size()) + " rows can not convert."));
            reports.push_back("Total Convert Records: " + loaded);
            EXPECT_EQ(Reports(LogLines(log)), reports);
            if (item.refused.empty())
                EXPECT_FALSE(std::filesystem::exists(program.dir.file("in_bad.txt")));
            else
                EXPECT_EQ(readFile(program.dir.file("in_bad.txt")), bad);
        }
    }
}

} // namespace
} // namespace tarnwick::test
