// Every way of loading gives the same table from the same file: multi-row
// VALUES, COPY and record-by-record Append, Update of prepared rows and Upsert
// into an empty table, each record by record and merged by sets. The built program loads each file once per method; the
// tables (every column as text, NULL apart from ''), the record-error counts
// and the records kept in the bad-record files are compared with the multi-row
// load, and every difference names the value, the column, the method and both
// results.
#include "../dbwrite/WriteFixture.h"
#include "../fault/ChildRun.h"

#include "connection/Query.h"
#include "support/TempDir.h"

#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace tarnwick {
namespace {

using Row = std::vector<std::string>;

struct Column {
    std::string Name;
    std::string Type;
    std::string DateFormat;
    std::string NullText = "NULL";   // what the field map page offers
};

// A file and the table it loads into. The columns follow the file's column
// order (fields map by position); the key tells the records apart.
struct Case {
    std::string Name;
    std::string File;   // under tests/data; empty for the awkward values below
    std::string DataItem;
    std::vector<Column> Columns;
    std::string Key;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

// One way of loading. A binary large-object column makes the writer send one
// record at a time; Update finds its rows prepared with their keys.
struct Method {
    std::string Name;
    std::string WriteMethod;
    int LoadType;   // 0 Append, 2 Update, 3 Upsert
    bool BinaryColumn = false;
};

const std::vector<Method> kMethods = {{"values_array", "values_array", 0},
                                      {"copy", "copy", 0},
                                      {"one_by_one", "values_array", 0, true},
                                      {"update", "one_by_one", 2},
                                      {"upsert", "one_by_one", 3},
                                      {"update_merge", "auto", 2},
                                      {"upsert_merge", "auto", 3}};

// A text of some 200 KB with quotes, backslashes and dollar quotes all through it.
std::string LargeText()
{
    std::string json = "\"";
    for (int i = 0; i < 10000; ++i)
        json += R"j(it's a\\b $$ \"q\" \n)j";
    return json + "\"";
}

// The "v" member of one record each (key k = position + 1), as JSON; empty for a record without it.
const std::vector<std::string> kAwkward = {
    R"j("A\u0000B")j",                                      // a NUL character in a text
    "12.50", R"j("12.50")j",                                 // a fraction for whole-number columns
    R"j("(5)")j", R"j("tel (555) 123")j",                    // digits in brackets, in a text
    R"j("1900-01-01")j", R"j("1899-12-31")j",                // dates that other tools use for "none"
    R"j("2021-03-04T05:06:07+05:30")j",                      // more than a yyyy-mm-dd format reads
    "-0.0", R"j("-0.0")j",                                   // negative zero
    "", "null",                                              // no member, JSON null
    R"j("NaN")j", R"j("na")j", R"j("NULL")j", R"j("null")j", // texts that may stand for NULL
    R"j("")j", R"j(" ")j", R"j("-")j", R"j("--")j", R"j("n/a")j",
    "7", "true", R"j("2021-03-04")j", R"j("2021-03-04 05:06:07")j", "1e3",   // plain values
    R"j("(null)")j", R"j("Null")j", R"j("(N/A)")j", R"j("nan")j", R"j("NA")j",  // more words for NULL
    R"j("12.5")j", R"j(" 7 ")j", R"j("1e3")j", R"j("-1.5E-3")j", R"j("0.10")j",  // numbers in each notation
    R"j("1,234.5")j", R"j("1.234,5-")j", R"j("$12.50")j", R"j("NumberLong(42)")j", R"j("FF")j",
    R"j("'5'")j", R"j("Infinity")j", R"j("abc")j", "-7", "12345678901234567890",
    "false", R"j("t")j", R"j("f")j", R"j("yes")j", R"j("no")j", "1", "0", R"j("1")j",  // yes/no words
    R"j("0")j", R"j("TRUE")j", R"j("maybe")j",
    R"j("2021.03.04")j", R"j("04/03/2021")j", R"j("04.03.2021")j", R"j("04-03-2021")j",   // dates in the
    R"j("03-04-2021")j", R"j("2021/03/04")j", R"j("20210304")j", R"j("20210304050607")j", // fixed layouts
    R"j("2021-03-04 05:06")j", R"j("20210304 05:06:07")j", R"j("2021-03-04 05:06:07.8")j",
    R"j("2021-03-04 05:06:07.89")j", R"j("2021-03-04 05:06:07.089")j", R"j("2021-03-04T05:06:07.089")j",
    R"j("2021.03.04 05:06:07.089")j", R"j("2021 03 04 05:06:07")j", R"j("2021-03")j", R"j("202103")j",
    R"j("04/03/2021 05:06:07")j", R"j("03.04.2021 05.06.07")j", R"j("2021/03/04 05:06")j",
    R"j("04/03/2021 05:06")j", R"j("2021-03-04-05.06.07.089000")j", R"j("2021-03-04 05:06:07.089000")j",
    R"j("2021-03-04T05:06:07.089000")j", R"j("2021-03-04T05:06:07")j", R"j("04.03.2021.")j",
    R"j("04.03.2021 05:06:07")j", R"j("2021/03/04 05:06:07")j", R"j("2021_03_04 05:06:07")j",
    R"j("2021:03:04")j", R"j("2021:03:04 05:06:07")j", R"j("05:06:07")j", R"j("2021-03-04T05:06:07Z")j",
    R"j("4 Mar 2021")j", R"j("Mar 4, 2021")j", R"j("Thu, 04 Mar 2021 05:06:07 +0000")j",   // free notation
    R"j("Thursday 4 March 2021")j", R"j("2021-02-30")j",
    R"j("it's")j", R"j("a\\b")j", R"j("'); drop table x; --")j", R"j("$$")j",   // text that looks like SQL
    R"j("$x$ $$ \\x41")j", R"j("E'\\''")j", R"j("line\r\nbreak")j", R"j(":p_v_0")j",
    LargeText()};

Case Awkward(const std::string& type, const std::string& format = "", const std::string& nullText = "NULL")
{
    return {"awkward " + type + (format.empty() ? "" : " " + format) + (nullText.empty() ? " without null text" : ""),
            "", "[]", {{"k", "integer", ""}, {"v", type, format, nullText}}, "k"};
}

const std::vector<Case> kCases = {
    Awkward("text"),
    Awkward("text", "", ""),
    Awkward("integer"),
    Awkward("bigint"),
    Awkward("numeric"),
    Awkward("double precision"),
    Awkward("boolean"),
    Awkward("character varying"),
    Awkward("bytea"),
    Awkward("smallint"),
    Awkward("real"),
    Awkward("numeric(10,2)"),
    Awkward("date", "dd/mm/yyyy"),
    Awkward("timestamp", "yyyy-mm-dd hh24:mi:ss.ffffff"),
    Awkward("date", "yyyy-mm-dd"),
    Awkward("date", "auto detect"),
    Awkward("timestamp", "yyyy-mm-dd hh24:mi:ss"),
    Awkward("timestamp"),
    Awkward("timestamptz", "yyyy-mm-dd"),
    Awkward("timestamptz", "auto detect"),
    {"duckdb run",
     "differential/duckdb/projection_pushdown_example.json",
     "[]",
     {{"conclusion", "text", ""}, {"createdAt", "timestamptz", "auto detect"}, {"databaseId", "bigint", ""},
      {"displayTitle", "text", ""}, {"event", "text", ""}, {"headBranch", "text", ""}, {"headSha", "text", ""},
      {"name", "text", ""}, {"number", "integer", ""}, {"startedAt", "timestamp", "auto detect"},
      {"status", "text", ""}, {"updatedAt", "timestamptz", "auto detect"}, {"url", "text", ""},
      {"workflowDatabaseId", "numeric", ""}, {"workflowName", "text", ""}},
     "databaseId"},
    {"lnav bunyan log",
     "differential/lnav/logfile_bunyan.json",
     "[]",
     {{"name", "text", ""}, {"hostname", "text", ""}, {"pid", "integer", ""}, {"level", "bigint", ""},
      {"logContext", "text", ""}, {"repository", "text", ""}, {"msg", "text", ""},
      {"time", "timestamptz", "auto detect"}, {"v", "double precision", ""}, {"src", "text", ""},
      {"baseBranch", "text", ""}, {"stats", "text", ""}, {"depName", "text", ""}, {"check", "text", ""},
      {"bucket", "text", ""}},
     "msg"},
    {"lnav json log",
     "differential/lnav/logfile_json.json",
     "[]",
     {{"ts", "timestamptz", "auto detect"}, {"logger", "text", ""}, {"lvl", "text", ""}, {"msg", "text", ""}},
     "lvl"},
    {"json-schema dates",
     "differential/json-schema-test-suite/draft2020-12-date.json",
     "[]^0|tests",
     {{"description", "text", ""}, {"data", "date", "yyyy-mm-dd"}, {"valid", "boolean", ""}},
     "description"},
    {"json-schema dates as numbers",
     "differential/json-schema-test-suite/draft2020-12-date.json",
     "[]^0|tests",
     {{"description", "text", ""}, {"data", "numeric", ""}, {"valid", "boolean", ""}},
     "description"},
    {"json-schema date-times",
     "valueparse/draft2020-12-date-time.json",
     "[]^0|tests",
     {{"description", "text", ""}, {"data", "timestamptz", "auto detect"}, {"valid", "boolean", ""}},
     "description"},
};

bool HasColumnType(const Case& c, const std::string& type)
{
    return std::any_of(c.Columns.begin(), c.Columns.end(), [&](const Column& col) { return col.Type == type; });
}

std::size_t KeyIndex(const Case& c)
{
    const auto key = std::find_if(c.Columns.begin(), c.Columns.end(), [&](const Column& col) { return col.Name == c.Key; });
    return static_cast<std::size_t>(key - c.Columns.begin());
}

// What one load left: the stored rows by key (every column as text), the keys
// of the records in the bad-record file, and the run's record-error count.
struct Outcome {
    std::string Method;
    std::map<std::string, Row> Stored;
    std::multiset<std::string> Rejected;
    int Errors = 0;
    std::string Log;
};

// The records of a bad-record file, each as its list of fields: source records
// ("a","b") and rows of a refused group as SQL value lists ('a',E'b\\c',null).
// Only the fields' texts matter here, not their notation.
std::vector<Row> BadFileRecords(const std::string& text)
{
    std::vector<Row> records;
    const std::size_t header = text.find("\r\n");
    if (header == std::string::npos)
        return records;
    Row fields;
    std::string field;
    char quote = 0;
    bool escapes = false;
    int depth = 0;
    for (std::size_t i = header + 2; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (quote) {
            if (escapes && c == '\\')
                field += text[++i];
            else if (c == quote && next == quote)
                field += text[++i];
            else if (c == quote)
                quote = 0;
            else
                field += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            escapes = c == '\'' && field == "E";
            if (escapes)
                field.clear();
        } else if (depth == 0 && c == ',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (depth == 0 && c == '\r' && next == '\n') {
            fields.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(fields));
            fields.clear();
            ++i;
        } else {
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            field += c;
        }
    }
    return records;
}

// A stored or source text as a message shows it: quoted, NUL and control characters escaped.
std::string Shown(const std::string& text)
{
    if (text == "<NULL>")
        return "NULL";
    std::string shown = "'";
    for (const unsigned char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += c < 0x20 ? std::string(hex) : std::string(1, static_cast<char>(c));
    }
    return shown + "'";
}

std::string ShownRow(const Row& row)
{
    std::string shown = "(";
    for (std::size_t i = 0; i < row.size(); ++i)
        shown += (i ? ", " : "") + Shown(row[i]);
    return shown + ")";
}

// The name as letters, digits and "_".
std::string Identifier(const std::string& name)
{
    std::string identifier;
    for (const char ch : name)
        identifier += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return identifier;
}

class WriteMethodsDb : public test::WriterDb, public ::testing::WithParamInterface<Case> {
protected:
    // The file of the case in `folder` (a copy, so the bad-record file lands there).
    std::string DataFile(const Case& c, const std::string& folder)
    {
        if (!c.File.empty())
            return dir.write(folder + "/data.json", test::readFile(std::string(TARNWICK_TEST_DATA) + "/" + c.File));
        std::string json = "[";
        for (std::size_t i = 0; i < kAwkward.size(); ++i) {
            json += i ? ",\n" : "\n";
            json += "{\"k\": " + std::to_string(i + 1) + (kAwkward[i].empty() ? "" : ", \"v\": " + kAwkward[i]) + "}";
        }
        return dir.write(folder + "/data.json", json + "\n]\n");
    }

    // Makes the method's table and session and starts the program on them.
    test::RunningChild Start(const Case& c, const Method& m, const test::JsonRows& source)
    {
        const std::string table = m.Name;
        std::string columns;
        std::string fields;
        for (const Column& column : c.Columns) {
            columns += (columns.empty() ? "" : ", ") + Q(column.Name) + " " + column.Type;
            fields += (fields.empty() ? "" : "|") + column.Name + "*" + column.Type + "*" + column.DateFormat + "*" +
                      column.NullText;
        }
        std::string selection;
        if (m.BinaryColumn) {   // it takes a copy of the key: every column of the file, then the key again
            columns += ", blob bytea";
            fields += "|blob*bytea**";
            for (std::size_t i = 1; i <= c.Columns.size(); ++i)
                selection += std::to_string(i) + "|";
            selection = "\r\nColumns=" + selection + std::to_string(KeyIndex(c) + 1);
        }
        db->Connection.Execute("create table " + T(table) + " (" + columns + ")");
        if (m.LoadType == 2)
            PrepareKeys(c, table, source);

        const std::string data = DataFile(c, table);
        const std::string session = dir.write(
            table + "/load.jif",
            "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\nSourceFile=" + data +
                "\r\nDataItem=" + c.DataItem + "\r\nSublevel=1" + selection + "\r\nDestSchema=" + schema +
                "\r\nDestTable=" + table + "\r\nLoadType=" + std::to_string(m.LoadType) + "\r\nUpdateKey=" + c.Key +
                "\r\nDestFields=" + fields + "\r\nErrorsToAllow=100000\r\n");
        const test::ServerSettings s = test::serverSettings();
        return test::StartProgram({"server=" + s.host, "port=" + s.port, "database=" + s.database, "username=" + s.user,
                                   "session=" + session, "logfile=" + dir.file(table + "/run.log"),
                                   "write_method=" + m.WriteMethod},
                                  dir.path(), dir.path());
    }

    // Waits for the method's run and reads what it left.
    Outcome Collect(const Case& c, const Method& m, test::RunningChild& child)
    {
        const std::string table = m.Name;
        const test::ChildOutcome run = child.Wait();
        Outcome outcome;
        outcome.Method = m.Name;
        outcome.Log = test::readFile(dir.file(table + "/run.log"));
        EXPECT_TRUE(run.exited && run.exitCode <= 1) << c.Name << ", " << m.Name << ":\n" << run.output << outcome.Log;
        if (m.LoadType == 0) {   // the run names the method it was given, or the one a binary column forces
            const bool binary = m.BinaryColumn || HasColumnType(c, "bytea");
            const std::string used = m.WriteMethod == "copy" ? "copy" : binary ? "one_by_one" : m.WriteMethod;
            EXPECT_NE(outcome.Log.find("Write method: " + used), std::string::npos) << c.Name << "\n" << outcome.Log;
        }
        std::smatch errors;
        if (std::regex_search(outcome.Log, errors, std::regex(R"((\d+) rows can not convert\.)")))
            outcome.Errors = std::stoi(errors[1]);
        const std::size_t key = KeyIndex(c);
        for (const Row& record : BadFileRecords(test::readFile(dir.file(table + "/data_bad.txt"))))
            outcome.Rejected.insert(key < record.size() ? record[key] : "<unreadable: " + ShownRow(record) + ">");
        for (Row& row : db->Rows("select " + ColumnList(c) + " from " + T(table))) {
            // A prepared row that Update did not reach because its record was rejected.
            const bool untouched = m.LoadType == 2 && outcome.Rejected.count(row[key]) &&
                                   std::count(row.begin(), row.end(), "<NULL>") == static_cast<long>(row.size() - 1);
            if (untouched)
                continue;
            const std::string rowKey = row[key];
            if (!outcome.Stored.emplace(rowKey, std::move(row)).second)
                ADD_FAILURE() << c.Name << ": " << m.Name << " stores the record " << c.Key << "=" << rowKey << " twice";
        }
        return outcome;
    }

    // Every source record is either stored or kept in the bad-record file, once.
    void CheckWhole(const Case& c, const Outcome& o, const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys) {
            const bool stored = o.Stored.count(key) > 0;
            const std::size_t rejected = o.Rejected.count(key);
            EXPECT_TRUE(stored ? rejected == 0 : rejected == 1)
                << c.Name << ": " << o.Method << " " << Fate(o, key) << " the record " << c.Key << "=" << key;
        }
        EXPECT_EQ(o.Errors, static_cast<int>(o.Rejected.size()))
            << c.Name << ": " << o.Method << " counts other record errors than the bad-record file holds";
    }

    // Each record's fate in two loads; where both store it, each of its values.
    void Compare(const Case& c, const std::map<std::string, Row>& records, const Outcome& a, const Outcome& b)
    {
        EXPECT_EQ(a.Errors, b.Errors) << c.Name << ": record errors of " << a.Method << " and " << b.Method;
        for (const auto& [key, record] : records) {
            const std::string what = c.Name + ": the record " + c.Key + "=" + key;
            const auto x = a.Stored.find(key);
            const auto y = b.Stored.find(key);
            if (x == a.Stored.end() || y == b.Stored.end() || a.Rejected.count(key) != b.Rejected.count(key)) {
                if (Fate(a, key) != Fate(b, key))
                    ADD_FAILURE() << what << RecordText(c, record) << ": " << a.Method << " " << Fate(a, key) << ", "
                                  << b.Method << " " << Fate(b, key);
                continue;
            }
            for (std::size_t i = 0; i < c.Columns.size(); ++i) {
                const Column& column = c.Columns[i];
                if (x->second[i] != y->second[i])
                    ADD_FAILURE() << what << ", value " << SourceText(c, record, i) << " into column " << column.Name
                                  << " (" << column.Type << (column.DateFormat.empty() ? "" : ", " + column.DateFormat)
                                  << "): " << a.Method << " stores " << Shown(x->second[i]) << ", " << b.Method
                                  << " stores " << Shown(y->second[i]);
            }
        }
    }

    test::TempDir dir;

private:
    std::string ColumnList(const Case& c) const
    {
        std::string list;
        for (const Column& column : c.Columns)
            list += (list.empty() ? "" : ", ") + Q(column.Name) + "::text";
        return list;
    }
    void PrepareKeys(const Case& c, const std::string& table, const test::JsonRows& source)
    {
        TQuery insert(db->Connection, "insert into " + T(table) + " (" + Q(c.Key) + ") values (:k)");
        for (const Row& record : source.Values) {
            insert.SetParam("k", record[KeyIndex(c)]);
            insert.Execute();
        }
    }
    static std::string Fate(const Outcome& o, const std::string& key)
    {
        const auto stored = o.Stored.find(key);
        const std::size_t rejected = o.Rejected.count(key);
        if (stored != o.Stored.end())
            return "stores " + ShownRow(stored->second) + (rejected ? " and keeps it in the bad-record file" : "");
        if (rejected)
            return rejected == 1 ? "rejects it" : "keeps it " + std::to_string(rejected) + " times in the bad-record file";
        return "loses it (neither stored nor in the bad-record file)";
    }
    // The value as the file wrote it: the JSON of an awkward value, else the reader's text.
    static std::string SourceText(const Case& c, const Row& record, std::size_t column)
    {
        if (!c.File.empty() || column == 0)
            return Shown(record.at(column));
        const std::string& json = kAwkward.at(static_cast<std::size_t>(std::stoi(record[0]) - 1));
        return json.empty() ? "(no member)" : json;
    }
    static std::string RecordText(const Case& c, const Row& record)
    {
        return c.File.empty() ? " (v " + SourceText(c, record, 1) + ")" : " " + ShownRow(record);
    }
};

TEST_P(WriteMethodsDb, GiveTheSameTable)
{
    const Case& c = GetParam();
    const test::JsonRows source = test::ReadJsonRows(DataFile(c, "source"), c.DataItem, 1);
    std::vector<std::string> names;
    for (const Column& column : c.Columns)
        names.push_back(column.Name);
    ASSERT_EQ(source.Names, names) << "the case's columns must follow the file's column order";
    std::map<std::string, Row> records;
    std::vector<std::string> keys;
    for (const Row& record : source.Values) {
        keys.push_back(record.at(KeyIndex(c)));
        ASSERT_TRUE(records.emplace(keys.back(), record).second) << "the key must tell the records apart";
    }

    // The methods load into tables of their own, so their runs go side by side.
    std::vector<test::RunningChild> runs;
    for (const Method& m : kMethods)
        runs.push_back(Start(c, m, source));
    std::vector<Outcome> outcomes;
    for (std::size_t i = 0; i < kMethods.size(); ++i) {
        outcomes.push_back(Collect(c, kMethods[i], runs[i]));
        CheckWhole(c, outcomes.back(), keys);
    }
    EXPECT_FALSE(outcomes[0].Stored.empty()) << "a file of which nothing loads compares nothing";
    for (std::size_t i = 1; i < outcomes.size(); ++i)
        Compare(c, records, outcomes[0], outcomes[i]);
}

INSTANTIATE_TEST_SUITE_P(Files, WriteMethodsDb, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return Identifier(info.param.Name); });


// Two loads of the same file side by side, each into a table of its own and
// with the bad-record file beside its copy of the file: what each left.
class PairedLoadsDb : public test::WriterDb {
protected:
    struct Load {
        std::string Name;          // the table's name and the run's folder
        std::string WriteMethod;
        int LoadType;              // 0 Append, 2 Update, 3 Upsert
    };
    struct Result {
        std::vector<Row> Table;    // every row, every column as text, sorted
        std::vector<std::string> Rejected;   // the bad-record file's records in order, fields joined by "|"
        int Errors = 0;
        bool Stopped = false;      // by the error limit
        std::string Log;
        // The log's record errors in order: where each was found and the record's
        // fields (the statements and the strategies' names differ by method).
        std::vector<std::string> ErrorLines;
    };

    // Runs every load of `file` into a table made by `create` ("%T" stands for
    // its name) and filled by `prepare` (statements, "%T" as well).
    std::vector<Result> Run(const std::vector<Load>& loads, const std::string& file, const std::string& create,
                            const std::string& prepare, const std::string& fields, int errorsToAllow)
    {
        std::vector<test::RunningChild> runs;
        for (const Load& load : loads) {
            const std::string table = T(load.Name);
            db->Connection.Execute(std::regex_replace(create, std::regex("%T"), table));
            if (!prepare.empty())
                db->Connection.Execute(std::regex_replace(prepare, std::regex("%T"), table));
            const std::string data = dir.write(load.Name + "/data.json", file);
            const std::string session = dir.write(
                load.Name + "/load.jif",
                "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\nSourceFile=" + data +
                    "\r\nDataItem=\r\nSublevel=1\r\nDestSchema=" + schema + "\r\nDestTable=" + load.Name +
                    "\r\nLoadType=" + std::to_string(load.LoadType) + "\r\nUpdateKey=k\r\nDestFields=" + fields +
                    "\r\nErrorsToAllow=" + std::to_string(errorsToAllow) + "\r\n");
            const test::ServerSettings settings = test::serverSettings();
            runs.push_back(test::StartProgram(
                {"server=" + settings.host, "port=" + settings.port, "database=" + settings.database,
                 "username=" + settings.user, "session=" + session, "logfile=" + dir.file(load.Name + "/run.log"),
                 "write_method=" + load.WriteMethod},
                dir.path(), dir.path()));
        }
        std::vector<Result> results;
        for (std::size_t i = 0; i < loads.size(); ++i) {
            const test::ChildOutcome run = runs[i].Wait();
            Result result;
            result.Log = test::readFile(dir.file(loads[i].Name + "/run.log"));
            EXPECT_TRUE(run.exited && run.exitCode <= 1) << loads[i].Name << ":\n" << run.output << result.Log;
            std::smatch errors;
            if (std::regex_search(result.Log, errors, std::regex(R"((\d+) rows can not convert\.)")))
                result.Errors = std::stoi(errors[1]);
            result.Stopped = result.Log.find("Maxinum error count") != std::string::npos;
            for (const Row& record : BadFileRecords(test::readFile(dir.file(loads[i].Name + "/data_bad.txt")))) {
                std::string joined;
                for (const std::string& field : record)
                    joined += (joined.empty() ? "" : "|") + field;
                result.Rejected.push_back(joined);
            }
            static const std::regex errorLine(
                R"(^(\[[^\]]*\] )?((Set Value Error|Write Data Error|Read Data Error|Maxinum error count|On record index \d+|Col: ).*))");
            std::istringstream lines(result.Log);
            for (std::string line; std::getline(lines, line);) {
                std::smatch match;
                if (std::regex_search(line, match, errorLine))
                    result.ErrorLines.push_back(std::regex_replace(match[2].str(), std::regex(R"((On record index \d+).*)"), "$1"));
            }
            result.Table = db->Rows("select t::text from " + T(loads[i].Name) + " t order by 1");
            results.push_back(std::move(result));
        }
        return results;
    }

    // A record sent alone is kept as the file wrote it, a row of a batch as it
    // was sent: a time then has its fraction of a second.
    static std::vector<std::string> Notation(const std::vector<std::string>& records)
    {
        std::vector<std::string> plain;
        for (const std::string& record : records)
            plain.push_back(std::regex_replace(record, std::regex(R"((\d\d:\d\d:\d\d)\.0+\b)"), "$1"));
        return plain;
    }

    static void ExpectSame(const Result& a, const Result& b, const std::string& what)
    {
        EXPECT_EQ(a.Table, b.Table) << what;
        EXPECT_EQ(a.Errors, b.Errors) << what << "\n" << a.Log << "\n" << b.Log;
        EXPECT_EQ(Notation(a.Rejected), Notation(b.Rejected)) << what;
        EXPECT_EQ(a.Stopped, b.Stopped) << what;
        EXPECT_EQ(a.ErrorLines, b.ErrorLines) << what;
    }

    test::TempDir dir;
};

// Update and Upsert merged by sets leave the table that one statement per
// record leaves: a later record of a key wins, also over an earlier record of
// it in the same batch, but not when the server refuses it; NULL keys reach no
// row (an Upsert inserts each); each refused record is one error, with the
// server's message in the log and the record in the bad-record file. With a
// unique index on the key, a plain one and none, for keys of text, numeric and
// timestamp.
TEST_F(PairedLoadsDb, MergeLeavesTheTableOfOneRecordAtATime)
{
    struct KeyType {
        std::string Type;
        std::string Format;
        std::vector<std::string> Keys;   // five keys as JSON
        std::string Filler;              // a key of none of them, of n
    };
    const std::vector<KeyType> types = {
        {"text", "", {R"("k'1")", R"("k\\2")", R"("k 3")", R"("K3")", R"("k5")"}, "'f' || n"},
        {"numeric", "", {"1", "2.5", "-3", "40", "5e2"}, "10000 + n"},
        {"timestamp", "yyyy-mm-dd hh24:mi:ss",
         {R"("2021-03-04 05:06:07")", R"("2021-03-04 05:06:08")", R"("1999-12-31 23:59:59")",
          R"("2030-01-01 00:00:00")", R"("2021-03-04 05:06:09")"},
         "timestamp '2100-01-01' + n * interval '1 second'"}};
    // Rows of other keys make the table large beside a batch, as the merge
    // then joins by the key's index where there is one.
    constexpr int kFillers = 2000;
    for (const KeyType& type : types) {
        const std::vector<std::string>& k = type.Keys;
        // 1 and 2 are in the table; 3, 4 and 5 are new, each twice. Every
        // record is tried: 5's first record is refused although a later one
        // of its key would be taken.
        const std::vector<std::pair<std::string, std::string>> records = {
            {k[0], R"("a")"}, {k[2], R"("b")"}, {k[2], R"("c")"}, {"null", R"("d")"}, {"null", R"("e")"},
            {k[1], R"("toolong")"}, {k[3], R"("f")"}, {k[3], "null"}, {k[4], "null"}, {k[4], R"("g")"},
            {k[0], R"("h")"}};
        std::string file;
        for (const auto& [key, value] : records)
            file += "{\"k\": " + key + ", \"v\": " + value + "}\n";
        const std::string fields = "k*" + type.Type + "*" + type.Format + "*NULL|v*varchar(5)**NULL";
        test::JsonRows keys = test::ReadJsonRows(dir.write("keys.json", "{\"k\": " + k[0] + "}\n{\"k\": " + k[1] + "}\n"), "", 1);
        // The prepared rows, as the program itself would store their keys.
        std::string prepare;
        for (const Row& key : keys.Values) {
            std::string literal = "'";
            for (const char c : key[0])
                literal += c == '\'' ? std::string("''") : std::string(1, c);
            prepare += "insert into %T values (" + literal + "', 'old');";
        }
        prepare += "insert into %T select " + type.Filler + ", 'old' from generate_series(1, " + std::to_string(kFillers) + ") n;";
        // The key's index, unique or not, is the merge's way to the rows.
        enum Index { NoIndex, Unique, Plain };
        for (const Index index : {NoIndex, Unique, Plain}) {
            const std::string indexName[] = {"", "_u", "_i"};
            for (const int loadType : {2, 3}) {
                const std::string what = type.Type + (index == Unique ? ", unique key" : index == Plain ? ", indexed key" : "") +
                                         (loadType == 2 ? ", Update" : ", Upsert");
                SCOPED_TRACE(what);
                const std::string name = Identifier(type.Type + indexName[index] + (loadType == 2 ? "_update" : "_upsert"));
                const std::string create = "create table %T (k " + type.Type + (index == Unique ? " unique" : "") +
                                           ", v varchar(5) not null)" + (index == Plain ? "; create index on %T (k)" : "");
                const std::vector<Result> results =
                    Run({{name + "_one", "one_by_one", loadType}, {name + "_merge", "auto", loadType}}, file, create,
                        prepare, fields, 0);
                ExpectSame(results[0], results[1], what);
                // An Update of a key the table lacks refuses nothing.
                EXPECT_EQ(results[1].Errors, loadType == 2 ? 1 : 3) << results[1].Log;
                EXPECT_NE(results[1].Log.find("value too long for type character varying(5)"), std::string::npos)
                    << results[1].Log;
                if (loadType == 3) {
                    EXPECT_NE(results[1].Log.find("violates not-null constraint"), std::string::npos) << results[1].Log;
                }
                EXPECT_EQ(results[1].Table.size(), kFillers + (loadType == 2 ? 2u : 7u));
            }
        }
    }
}

// The error limit stops COPY at the record where the multi-row method stops,
// and the merge (Update and Upsert) where one statement per record stops: the
// same table, errors, bad-record file (in record order) and log lines, with
// refused records below, at and past the limit. Records the program refuses
// before sending (no number, a fraction for a whole number, a line that is no
// JSON) and records the server refuses (too long, NULL, the check, a second
// record with the same unique value) mix in one batch, and either kind can be
// the one that passes the limit.
TEST_F(PairedLoadsDb, ErrorLimitStopsAtTheSameRecord)
{
    enum Fault { TooLong, NoValue, Checked, Duplicate, NotNumber, Fraction, Unreadable };
    struct Case {
        std::string Name;
        int Limit;
        std::map<int, Fault> Faults;   // by record
    };
    const std::vector<Case> cases = {
        {"below", 3, {{10, TooLong}, {150, TooLong}, {420, TooLong}}},
        {"at", 3, {{10, TooLong}, {150, TooLong}, {420, TooLong}, {430, TooLong}}},
        {"past", 3, {{5, NotNumber}, {50, TooLong}, {120, TooLong}, {130, NotNumber}, {250, TooLong}, {260, TooLong},
                     {270, TooLong}, {590, TooLong}}},
        {"all in one group", 3, {{301, TooLong}, {302, NoValue}, {303, Checked}, {304, Duplicate}, {305, TooLong}}},
        {"program first", 3, {{20, NotNumber}, {30, NotNumber}, {40, NotNumber}, {240, TooLong}}},
        // Two refused in the first group, then the program passes the limit in
        // the second, after a row the server refuses there.
        {"program passes", 3, {{10, Duplicate}, {20, Checked}, {140, TooLong}, {150, Fraction}, {160, NotNumber},
                               {170, NoValue}}},
        {"unreadable passes", 3, {{10, TooLong}, {20, NoValue}, {30, Checked}, {250, Unreadable}, {260, TooLong}}},
        {"mixed within the limit", 10, {{3, Fraction}, {4, NoValue}, {99, Unreadable}, {100, Checked}, {101, Duplicate},
                                        {102, NotNumber}, {350, TooLong}, {351, Fraction}}},
        {"mixed without a limit", 0, {{3, Fraction}, {4, NoValue}, {99, Unreadable}, {100, Checked}, {101, Duplicate},
                                      {102, NotNumber}, {200, TooLong}, {201, Unreadable}, {350, TooLong},
                                      {351, Fraction}, {598, Duplicate}, {599, NotNumber}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string file;
        for (int i = 1; i <= 600; ++i) {
            const auto fault = c.Faults.find(i);
            const auto is = [&](Fault f) { return fault != c.Faults.end() && fault->second == f; };
            if (is(Unreadable)) {
                file += "{\"k\": " + std::to_string(i) + ", \"n\": \n";
                continue;
            }
            const std::string n = is(NotNumber) ? "\"x\"" : is(Fraction) ? "1.5" : std::to_string(i);
            const std::string v = is(TooLong) ? "\"toolong\"" : is(NoValue) ? "null" : is(Checked) ? "\"bad\"" : "\"ok\"";
            // u is unique: a duplicate takes record 1's value.
            file += "{\"k\": " + std::to_string(i) + ", \"n\": " + n + ", \"v\": " + v +
                    ", \"u\": " + (is(Duplicate) ? "1" : std::to_string(i)) + "}\n";
        }
        const std::string name = Identifier(c.Name);
        const std::string create =
            "create table %T (k integer, n integer, v varchar(5) not null check (v <> 'bad'), u integer unique)";
        const std::string fields = "k*integer**NULL|n*integer**NULL|v*varchar(5)**NULL|u*integer**NULL";
        std::vector<Result> results = Run({{name + "_va", "values_array", 0}, {name + "_copy", "auto", 0},
                                           {name + "_one", "one_by_one", 3}, {name + "_merge", "auto", 3}},
                                          file, create, "", fields, c.Limit);
        // Update finds every key prepared.
        for (Result& result : Run({{name + "_one_u", "one_by_one", 2}, {name + "_merge_u", "auto", 2}}, file, create,
                                  "insert into %T select k, 0, 'old', -k from generate_series(1, 600) k", fields, c.Limit))
            results.push_back(std::move(result));
        ExpectSame(results[0], results[1], c.Name + ": multi-row and COPY");
        ExpectSame(results[2], results[3], c.Name + ": Upsert one record at a time and merged");
        ExpectSame(results[4], results[5], c.Name + ": Update one record at a time and merged");
        for (const Result& result : results) {
            EXPECT_EQ(result.Stopped, c.Limit > 0 && static_cast<int>(c.Faults.size()) > c.Limit) << result.Log;
            EXPECT_FALSE(result.ErrorLines.empty()) << result.Log;
        }
    }
}
} // namespace
} // namespace tarnwick
