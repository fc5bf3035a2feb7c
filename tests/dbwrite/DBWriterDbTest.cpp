// Writing into the real server: load types, groups and their failed rows,
// NULL texts, dates, numbers, large objects, hostile names and values.
#include "WriteFixture.h"

#include "connection/SqlExecutor.h"
#include "dbwrite/BadFileCreator.h"
#include "dbwrite/PostgresWriter.h"
#include "dbwrite/SqlWriter.h"
#include "dbwrite/TableDestOptions.h"
#include "dbwrite/WriteMethodSetting.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>

namespace tarnwick {
namespace {

using test::RunRows;
using Rows = std::vector<std::vector<std::string>>;

class DBWriterDb : public test::WriterDb {
protected:
    // Destination options as a loaded session has them, prepared for a run.
    std::unique_ptr<TTableDestOptions> Dest(const std::string& table, const std::string& loadType,
                                            const std::vector<TDestItemInfo>& fields = {},
                                            const std::string& key = "", const std::string& sqlFile = "")
    {
        auto dest = NewTableDestOptions(db.get());
        dest->SchemaOptions().Schema = schema;
        dest->TableOptions().Schema = schema;
        dest->TableOptions().TableName = table;
        dest->TableOptions().LoadType = loadType;
        dest->TableOptions().UpdateKey = key;
        dest->TableOptions().SqlFile = sqlFile;
        dest->TableOptions().SqlFileEncoding = "UTF-8";
        for (const TDestItemInfo& field : fields)
            dest->AddDestItemFromFile(field);
        dest->PrepareConvert();
        return dest;
    }
    TUniDBWriter& Writer(TTableDestOptions& dest) { return dynamic_cast<TUniDBWriter&>(*dest.DataWriter()); }
    std::string Count(const std::string& table) { return db->Scalar("select count(*) from " + T(table)); }
};

// The run's write method for the scope.
struct MethodOverride {
    explicit MethodOverride(const std::string& method) { SetWriteMethodOverride(method); }
    ~MethodOverride() { SetWriteMethodOverride(""); }
};

Rows Numbered(int count, int badRow = -1)
{
    Rows rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({std::to_string(i), "name " + std::to_string(i), i == badRow ? "-1" : std::to_string(i * 10)});
    return rows;
}

TEST_F(DBWriterDb, AppendSendsGroupsOf100)
{
    db->Connection.Execute("create table " + T("t") + " (id int primary key, name text, qty int)");
    MethodOverride use("values_array");
    auto dest = Dest("t", "Append");
    const auto result = RunRows(*dest->DataWriter(), Numbered(250));
    EXPECT_EQ(Writer(*dest).WriteMethod(), "values_array");
    EXPECT_TRUE(dest->DataWriter()->IsBatchWrite());
    EXPECT_EQ(result.Errors, 0);
    EXPECT_EQ(Count("t"), "250");
    EXPECT_EQ(db->Scalar("select name from " + T("t") + " where id = 250"), "name 250");
}

// Row 37 of a group of 100 breaks a constraint: 99 rows load, the group counts
// one error, and the bad-record file gets exactly that row's value list.
TEST_F(DBWriterDb, BadRowInAGroupCostsOnlyItself)
{
    db->Connection.Execute("create table " + T("t") + " (id int primary key, name text, qty int check (qty >= 0))");
    test::TempDir dir;
    const Rows rows = Numbered(100, 37);
    test::RowsReader reader({"id", "name", "qty"}, rows, dir.file("src_bad.txt"));
    TBadFileCreator bad;
    auto dest = Dest("t", "Append");
    const auto result = RunRows(*dest->DataWriter(), rows, &bad, &reader);
    EXPECT_EQ(Count("t"), "99");
    EXPECT_EQ(result.Errors, 1);
    EXPECT_EQ(db->Scalar("select count(*) from " + T("t") + " where id = 37"), "0");
    ASSERT_TRUE(bad.HasBadRecords());
    EXPECT_EQ(test::readFile(dir.file("src_bad.txt")), "\xEF\xBB\xBF\"id\",\"name\",\"qty\"\r\n37,'name 37',-1\r\n");
}

// A full group travels as parameters holding COPY's text: numbers at the ends
// of their columns' ranges, negative zero, yes/no words and texts that look
// like SQL are stored as COPY stores them. A row the server refuses is sent
// again as literals, so its message and bad-record text are the literal ones.
TEST_F(DBWriterDb, AFullGroupStoresWhatCopyStores)
{
    const Rows values = {
        {"7", "2147483647", "-9223372036854775808", "-0.0", "-0.0", "-0.0", "true", ""},
        {"-0", "-2147483648", "1.0e2", "3.4e38", "1e308", "99999999.99", "False", " "},
        {"12.0", "007", "9223372036854775807", "1e-45", "4.9e-324", "0.10", "yes", "it's a\\b $$ :v0 E'x'"},
        {"1e3", "-7", "0", "0.1", "123456789012345678901234567890", "-1.5E2", "0", "line\r\nbreak"}};
    Rows rows;
    for (int k = 1; k <= 130; ++k) {
        rows.push_back({std::to_string(k)});
        const auto& tail = values[static_cast<std::size_t>(k) % values.size()];
        rows.back().insert(rows.back().end(), tail.begin(), tail.end());
    }
    const std::string columns = " (k int, s smallint, i integer, b bigint, r real, d double precision, "
                                "n numeric(10,2), f boolean, x text)";
    const std::string select = "select s, i, b, r, d, n, f, x from ";
    db->Connection.Execute("create table " + T("t") + columns + "; create table " + T("u") + columns);
    {
        MethodOverride use("copy");
        EXPECT_EQ(RunRows(*Dest("u", "Append")->DataWriter(), rows).Errors, 0);
    }
    MethodOverride use("values_array");
    EXPECT_EQ(RunRows(*Dest("t", "Append")->DataWriter(), rows).Errors, 0);
    EXPECT_EQ(db->Rows(select + T("t") + " order by k"), db->Rows(select + T("u") + " order by k"));
    EXPECT_EQ(db->Scalar("select count(*) from " + T("t") + " where r::text = '-0' and d::text = '-0'"), "32");

    db->Connection.Execute("delete from " + T("t"));
    rows[49][1] = "99999";
    auto dest = Dest("t", "Append");
    const auto result = RunRows(*dest->DataWriter(), rows);
    EXPECT_EQ(result.Errors, 1);
    EXPECT_EQ(Count("t"), "129");
    ASSERT_EQ(result.Messages.size(), 1u);
    EXPECT_THAT(result.Messages[0], testing::EndsWith("\r\nsmallint out of range\r\n"));
    EXPECT_THAT(result.Messages[0], testing::HasSubstr("\r\n (50,99999,"));
}

// The last, short group is sent by AfterWork; its failed rows are reported the
// same way and each failed row is one error.
TEST_F(DBWriterDb, FailedRowsOfTheLastGroupReachTheBadFile)
{
    db->Connection.Execute("create table " + T("t") + " (id int primary key, name text, qty int check (qty >= 0))");
    test::TempDir dir;
    Rows rows = Numbered(150, 120);
    rows[139][2] = "-5";   // a second bad row in the same group
    test::RowsReader reader({"id", "name", "qty"}, rows, dir.file("src_bad.txt"));
    TBadFileCreator bad;
    auto dest = Dest("t", "Append");
    const auto result = RunRows(*dest->DataWriter(), rows, &bad, &reader);
    EXPECT_EQ(Count("t"), "148");
    EXPECT_EQ(result.Errors, 2);
    EXPECT_EQ(dest->DataWriter()->GetFailedRowCount(), 2);
    EXPECT_EQ(test::readFile(dir.file("src_bad.txt")),
              "\xEF\xBB\xBF\"id\",\"name\",\"qty\"\r\n120,'name 120',-1\r\n140,'name 140',-5\r\n");
}

TEST_F(DBWriterDb, ReplaceEmptiesTheTableAlsoWhereTruncateIsRefused)
{
    db->Connection.Execute("create table " + T("parent") + " (id int primary key, name text, qty int)");
    db->Connection.Execute("create table " + T("child") + " (pid int references " + T("parent") + "(id))");
    db->Connection.Execute("insert into " + T("parent") + " values (7, 'old', 1), (8, 'old', 2)");
    // A table that another table references cannot be truncated; delete works while no row refers to it.
    auto dest = Dest("parent", "Replace");
    RunRows(*dest->DataWriter(), Numbered(3));
    EXPECT_EQ(db->Rows("select id from " + T("parent") + " order by id"), (Rows{{"1"}, {"2"}, {"3"}}));

    db->Connection.Execute("insert into " + T("child") + " values (1)");
    auto again = Dest("parent", "Replace");
    try {
        again->DataWriter()->BeforeWork();
        FAIL() << "clearing should fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message().rfind("delete from " + T("parent") + "\r\n\r\n", 0), 0u) << e.message();
    }
    EXPECT_EQ(Count("parent"), "3");
}

// Update and Upsert by default merge each batch by sets; one record at a time
// when chosen. Both leave the same table.
TEST_F(DBWriterDb, UpdateAndUpsertMergeBySetsOrOneRecordAtATime)
{
    for (const auto& [chosen, used] : {std::pair("one_by_one", "one_by_one"), std::pair("auto", "merge")}) {
        SCOPED_TRACE(chosen);
        MethodOverride use(chosen);
        db->Connection.Execute("drop table if exists " + T("t"));
        db->Connection.Execute("create table " + T("t") + " (id int primary key, name text, qty int)");
        db->Connection.Execute("insert into " + T("t") + " values (1, 'one', 1), (2, 'two', 2)");

        auto update = Dest("t", "Update", {}, "ID");
        const auto updated = RunRows(*update->DataWriter(), {{"1", "uno", "10"}, {"3", "tres", "30"}});
        EXPECT_EQ(Writer(*update).WriteMethod(), used);
        EXPECT_EQ(update->DataWriter()->IsBatchWrite(), std::string(used) == "merge");
        EXPECT_EQ(updated.Errors, 0);

        auto upsert = Dest("t", "Upsert", {}, "id");
        RunRows(*upsert->DataWriter(), {{"2", "dos", "20"}, {"4", "cuatro", "40"}});
        EXPECT_EQ(db->Rows("select id, name, qty from " + T("t") + " order by id"),
                  (Rows{{"1", "uno", "10"}, {"2", "dos", "20"}, {"4", "cuatro", "40"}}));
    }
}

// Without the key in the where clause an update would rewrite every row: the
// run is refused before anything is written, to the database or to a script.
TEST_F(DBWriterDb, AnUpdateKeyOutsideTheFieldsIsRefused)
{
    db->Connection.Execute("create table " + T("t") + " (id int primary key, name text, qty int)");
    db->Connection.Execute("insert into " + T("t") + " values (1, 'one', 1)");
    for (const char* type : {"Update", "Upsert"}) {
        auto dest = Dest("t", type, {{"name", "", "", false}, {"qty", "", "", false}}, "id");
        EXPECT_THAT([&] { dest->DataWriter()->BeforeWork(); },
                    testing::ThrowsMessage<Exception>(testing::HasSubstr("update key \"id\" is not one of")));
    }
    EXPECT_EQ(db->Rows("select name, qty from " + T("t")), (Rows{{"one", "1"}}));

    test::TempDir dir;
    auto script = Dest("t", "Update", {{"name", "", "", false}}, "id", dir.file("out.sql"));
    EXPECT_THROW(script->DataWriter()->BeforeWork(), Exception);
    EXPECT_EQ(test::readFile(dir.file("out.sql")), "");
}

// "null" is NULL everywhere; a field's own null text (any case) too; "(null)"
// is a text field's text on every path; booleans never become False.
TEST_F(DBWriterDb, NullTexts)
{
    db->Connection.Execute("create table " + T("t") + " (k int primary key, s text, n int, b boolean, d timestamp)");
    const std::vector<TDestItemInfo> fields = {
        {"k", "", "", false}, {"s", "", "NA", false}, {"n", "", "", false}, {"b", "", "", false},
        {"d", "yyyy-mm-dd hh24:mi:ss", "", false}};
    const Rows rows = {{"1", "null", "null", "null", "null"},
                       {"2", "na", "", "", ""},
                       {"3", "(null)", "N/A", "N/A", "N/A"},
                       {"4", "NULL", "-", "n", "2021-05-06 10:20:30"}};
    auto append = Dest("t", "Append", fields);
    EXPECT_EQ(RunRows(*append->DataWriter(), rows).Errors, 0);
    const Rows expected = {{"1", "<NULL>", "<NULL>", "<NULL>", "<NULL>"},
                           {"2", "<NULL>", "<NULL>", "<NULL>", "<NULL>"},
                           {"3", "(null)", "<NULL>", "<NULL>", "<NULL>"},
                           {"4", "NULL", "<NULL>", "f", "2021-05-06 10:20:30"}};
    EXPECT_EQ(db->Rows("select * from " + T("t") + " order by k"), expected);

    db->Connection.Execute("delete from " + T("t"));
    auto upsert = Dest("t", "Upsert", fields, "k");
    EXPECT_EQ(RunRows(*upsert->DataWriter(), rows).Errors, 0);
    EXPECT_EQ(db->Rows("select * from " + T("t") + " order by k"), expected);
}

TEST_F(DBWriterDb, YesNoWordsReadTheSameOnEveryPath)
{
    db->Connection.Execute("create table " + T("t") + " (k int primary key, b boolean)");
    const Rows rows = {{"1", "yes"}, {"2", "Y"}, {"3", "\xE6\x98\xAF"}, {"4", "true"}, {"5", "1"},
                       {"6", "no"},  {"7", "n"}, {"8", "\xE5\x90\xA6"}, {"9", "FALSE"}, {"10", "0"},
                       {"11", "maybe"}};
    const Rows expected = {{"1", "t"}, {"2", "t"}, {"3", "t"}, {"4", "t"}, {"5", "t"},
                           {"6", "f"}, {"7", "f"}, {"8", "f"}, {"9", "f"}, {"10", "f"}};
    for (const char* type : {"Append", "Upsert"}) {
        db->Connection.Execute("delete from " + T("t"));
        auto dest = Dest("t", type, {}, "k");
        const auto result = RunRows(*dest->DataWriter(), rows);
        EXPECT_EQ(result.Errors, 1) << type;
        EXPECT_EQ(db->Rows("select k, b from " + T("t") + " order by k"), expected) << type;
    }
}

TEST_F(DBWriterDb, DatesWithFormatsAndAutoDetect)
{
    db->Connection.Execute("create table " + T("t") + " (k int, a date, b timestamp, c timestamp, d timestamptz)");
    const std::vector<TDestItemInfo> fields = {{"k", "", "", false},
                                               {"a", "dd/mm/yyyy", "", false},
                                               {"b", "yyyy-mm-dd hh24:mi:ss.fff", "", false},
                                               {"c", "auto detect", "", false},
                                               {"d", "auto detect", "", false}};
    const Rows rows = {{"1", "06/05/2021", "2021-05-06 10:20:30.125", "07.05.2021", "2021-05-06 10:20:30+02:00"},
                       {"2", "31/12/1999", "1999-12-31 23:59:59.999", "31.12.1999", "2021-01-01 00:00:00+00:00"}};
    for (const char* type : {"Append", "Upsert"}) {
        db->Connection.Execute("delete from " + T("t"));
        auto dest = Dest("t", type, fields, "k");
        ASSERT_TRUE(dest->DataWriter()->NeedReadSourceSample());
        dest->DataWriter()->ReadSourceSample(rows);
        EXPECT_EQ(RunRows(*dest->DataWriter(), rows).Errors, 0) << type;
        EXPECT_EQ(db->Rows("select k, a::text, b::text, c::text, (d at time zone 'UTC')::text from " + T("t")
                           + " order by k"),
                  (Rows{{"1", "2021-05-06", "2021-05-06 10:20:30.125", "2021-05-07 00:00:00", "2021-05-06 08:20:30"},
                        {"2", "1999-12-31", "1999-12-31 23:59:59.999", "1999-12-31 00:00:00", "2021-01-01 00:00:00"}}))
            << type;
    }
}

// Each field's notation is fixed by its first value; every value reaches the
// table as the exact number, with no trip through a floating-point number.
TEST_F(DBWriterDb, NumbersInEachNotation)
{
    db->Connection.Execute("create table " + T("t") + " (k int primary key, nl numeric(12,2), dollar numeric(12,2), "
                           "wrapped bigint, hex bigint, big bigint, exact numeric(30,10), dbl double precision)");
    const Rows rows = {
        {"1", "1,5", "$1200.50", "NumberLong(\"42\")", "FF", "505874924095815681", "12345678901234567890.0123456789",
         "0.1"},
        {"2", "1.234,56-", "$3", "NumberLong(7)", "1A", "-9223372036854775808", "-0.0000000001", "1e-3"}};
    for (const char* type : {"Append", "Upsert"}) {
        db->Connection.Execute("delete from " + T("t"));
        auto dest = Dest("t", type, {}, "k");
        EXPECT_EQ(RunRows(*dest->DataWriter(), rows).Errors, 0) << type;
        EXPECT_EQ(db->Rows("select * from " + T("t") + " order by k"),
                  (Rows{{"1", "1.50", "1200.50", "42", "255", "505874924095815681", "12345678901234567890.0123456789",
                         "0.1"},
                        {"2", "-1234.56", "3.00", "7", "26", "-9223372036854775808", "-0.0000000001", "0.001"}}))
            << type;
    }
}

// A literal always has a decimal point, and a text that is no number never
// reaches SQL text: 1); drop ... is a record error, 1,234 one number.
TEST_F(DBWriterDb, NumericLiteralsAreCheckedNumbersWithADecimalPoint)
{
    db->Connection.Execute("create table " + T("t") + " (k int, v numeric(10,3))");
    MethodOverride use("values_array");
    auto dest = Dest("t", "Append");
    const auto result = RunRows(*dest->DataWriter(), {{"1", "1,234"}, {"2", "1); drop table x; --"}, {"3", "2"}});
    EXPECT_EQ(result.Errors, 1);
    EXPECT_THAT(result.Messages.at(0), testing::StartsWith("TValuesArrayExecutor.SetValue v\r\n"));
    EXPECT_EQ(db->Rows("select k, v from " + T("t") + " order by k"), (Rows{{"1", "1234.000"}, {"3", "2.000"}}));

    // Under a locale with a decimal comma a point number still goes in with its point.
    const std::string old = setlocale(LC_NUMERIC, nullptr);
    if (!setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale";
    db->Connection.Execute("delete from " + T("t"));
    auto german = Dest("t", "Append");
    const auto second = RunRows(*german->DataWriter(), {{"1", "1.5"}, {"2", "2.25"}});
    setlocale(LC_NUMERIC, old.c_str());
    EXPECT_EQ(second.Errors, 0);
    EXPECT_EQ(db->Rows("select v from " + T("t") + " order by k"), (Rows{{"1.500"}, {"2.250"}}));
}

TEST_F(DBWriterDb, LargeObjectFieldsGoOneByOne)
{
    db->Connection.Execute("create table " + T("t") + " (k int, data bytea, memo text)");
    const std::string bytes = "it's a \\x00 back\\slash \xE6\x97\xA5\xE6\x9C\xAC \"quoted\"\r\n";
    MethodOverride use("values_array");
    auto dest = Dest("t", "Append");
    EXPECT_EQ(RunRows(*dest->DataWriter(), {{"1", bytes, ""}, {"2", "null", "x"}}).Errors, 0);
    EXPECT_EQ(Writer(*dest).WriteMethod(), "one_by_one");
    EXPECT_EQ(db->Rows("select k, convert_from(data, 'UTF8'), memo from " + T("t") + " order by k"),
              (Rows{{"1", bytes, ""}, {"2", "<NULL>", "x"}}));
}

TEST_F(DBWriterDb, SqlScriptFileInsteadOfTheDatabase)
{
    db->Connection.Execute("create table " + T("t") + " (id int primary key, name text, qty int)");
    db->Connection.Execute("insert into " + T("t") + " values (9, 'old', 9)");
    test::TempDir dir;
    auto dest = Dest("t", "Replace", {}, "", dir.file("load_#yyyy#.sql"));
    ASSERT_EQ(dest->DataWriter(), &dest->SqlFileWriter());
    const auto result = RunRows(*dest->DataWriter(), {{"1", "it's", "1"}, {"2", "b", "null"}, {"3", "c", "3"}});
    EXPECT_EQ(result.Errors, 0);
    EXPECT_EQ(Count("t"), "1");   // nothing went to the database

    const std::string file = dest->SqlFileWriter().FileName();
    const std::string text = test::readFile(file);
    const std::string table = T("t");
    EXPECT_EQ(text, "delete from " + table + ";\r\n"
                    "insert into " + table + " (\"id\",\"name\",\"qty\") \r\n  values (1,'it''s',1) ;\r\n"
                    "insert into " + table + " (\"id\",\"name\",\"qty\") \r\n  values (2,'b',null) ;\r\n"
                    "insert into " + table + " (\"id\",\"name\",\"qty\") \r\n  values (3,'c',3) ;\r\n");
    TUniSqlExecutor executor(&db->Connection);
    EXPECT_TRUE(executor.Execute(text));
    EXPECT_EQ(db->Rows("select * from " + table + " order by id"),
              (Rows{{"1", "it's", "1"}, {"2", "b", "<NULL>"}, {"3", "c", "3"}}));
}

// Names and values that hold quotes, backslashes, "values", ") ,", semicolons,
// line breaks, "$$", placeholders and non-Latin text arrive exactly, through
// literals (groups, script file) and bound parameters alike.
TEST_F(DBWriterDb, HostileNamesAndValuesArriveExactly)
{
    const std::string table = "we\"ird ) ,\r\nvalues; $$ \xE8\xA1\xA8";
    const std::vector<std::string> columns = {"k", "na'me", "va\"l\\ues", "x) ,\r\ny;", "$$", "\xE6\x97\xA5\xE6\x9C\xAC"};
    std::string ddl = "create table " + T(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        ddl += (i ? ", " : "") + Q(columns[i]) + (i == 0 ? " int primary key" : " text");
    db->Connection.Execute(ddl + ")");
    const Rows rows = {
        {"1", "it's", "back\\slash \\' \\\\", "values", ") ,\r\n(", "$$ body $$"},
        {"2", "; drop table x; --", ":p_na_me_0 :p_x____y__0", "line\nbreak\r\n", "'&quote", "na\xC3\xAFve \xE6\x97\xA5"},
        {"3", "E'x'", "\"dq\"", "\\", "", "null"}};
    Rows expected = rows;
    expected[2][5] = "<NULL>";
    // Text travels as UTF-8 whatever the logon's Unicode switch says.
    db->Connection.SetProviderOption("UseUnicode", "False");

    for (const char* type : {"Append", "Upsert", "Script"}) {
        db->Connection.Execute("delete from " + T(table));
        test::TempDir dir;
        const bool script = std::string(type) == "Script";
        auto dest = Dest(table, script ? "Append" : type, {}, "k", script ? dir.file("s.sql") : "");
        const auto result = RunRows(*dest->DataWriter(), rows);
        EXPECT_EQ(result.Errors, 0) << type << (result.Messages.empty() ? "" : result.Messages[0]);
        if (script)
            TUniSqlExecutor(&db->Connection).Execute(test::readFile(dir.file("s.sql")));
        EXPECT_EQ(db->Rows("select * from " + T(table) + " order by k"), expected) << type;
    }
}

// With standard_conforming_strings off a backslash escapes a quote in a plain
// '' literal. Neither a field's date format nor a value can then end its
// literal: the table named in them survives, on the multi-row method (and its
// row-by-row retry), one statement per record, and the script file.
TEST_F(DBWriterDb, NoTextLeavesItsLiteralWithoutStandardConformingStrings)
{
    db->Connection.Execute("set standard_conforming_strings = off");
    db->Connection.Execute("create table " + T("victim") + " (x int)");
    db->Connection.Execute("create table " + T("t") + " (k int primary key, s text, d timestamp)");
    // Unquoted, so that the upper case a format is turned into still names the table.
    const std::string drop = "; drop table " + schema + ".victim; --";
    const std::string hostile = "it\\')) " + drop;
    const Rows rows = {{"1", hostile, "04/03/2021"}, {"2", "b\\", "05/03/2021"}};
    for (const char* type : {"Append", "Upsert", "Script"}) {
        const bool script = std::string(type) == "Script";
        for (const std::string& format : {"DD/MM/YYYY\\'))" + drop, std::string("dd/mm/yyyy")}) {
            const bool readable = format == "dd/mm/yyyy";
            db->Connection.Execute("delete from " + T("t"));
            test::TempDir dir;
            auto dest = Dest("t", script ? "Append" : type,
                             {{"k", "", "", false}, {"s", "", "", false}, {"d", format, "", false}}, "k",
                             script ? dir.file("s.sql") : "");
            const auto result = RunRows(*dest->DataWriter(), rows);
            if (script)
                TUniSqlExecutor(&db->Connection).Execute(test::readFile(dir.file("s.sql")));
            const std::string run = std::string(type) + " " + format;
            ASSERT_EQ(db->Scalar("select count(*) from pg_tables where schemaname = '" + schema +
                                 "' and tablename = 'victim'"), "1") << run;
            if (readable) {
                EXPECT_EQ(result.Errors, 0) << run;
                EXPECT_EQ(db->Rows("select k, s, d from " + T("t") + " order by k"),
                          (Rows{{"1", hostile, "2021-03-04 00:00:00"}, {"2", "b\\", "2021-03-05 00:00:00"}})) << run;
            } else {
                // The format is data: named in each record's error, never run.
                EXPECT_EQ(result.Errors, 2) << run;
                EXPECT_THAT(result.Messages.at(0), testing::HasSubstr("The date format " + format + " of field d"));
                EXPECT_EQ(Count("t"), "0") << run;
            }
        }
    }
}

TEST_F(DBWriterDb, DescriptionAndEmptyFieldList)
{
    db->Connection.Execute("create table " + T("t") + " (id int)");
    auto dest = Dest("t", "Append");
    EXPECT_EQ(dest->DataWriter()->GetDesc(), "To Table: " + T("t"));
    EXPECT_EQ(dest->GetDestDesc(), "DB: " + db->Dictionary.GetDatabaseName() + ", Table: " + schema + ".t");
    TPostgresWriter bare;
    TDBTableStruct empty;
    bare.SetTableStruct(&empty);
    bare.SetConnection(&db->Connection);
    EXPECT_THAT([&] { bare.BeforeWork(); }, testing::ThrowsMessage<Exception>(testing::StrEq("FieldNames is not init.")));
}

} // namespace
} // namespace tarnwick
