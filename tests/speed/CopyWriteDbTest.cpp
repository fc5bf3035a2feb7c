// The "copy" write method against the multi-row method on the real server: the
// same rows give the same tables, refused rows cost only themselves, and the
// choice comes from the settings file or the run's override.
#include "../dbwrite/WriteFixture.h"

#include "dbwrite/BadFileCreator.h"
#include "dbwrite/CopyExecutor.h"
#include "dbwrite/PostgresWriter.h"
#include "dbwrite/TableDestOptions.h"
#include "dbwrite/WriteMethodSetting.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>

#include <functional>

namespace tarnwick {
namespace {

using test::RunRows;
using Rows = std::vector<std::vector<std::string>>;

// Sets the run's write method for one scope.
struct MethodOverride {
    explicit MethodOverride(const std::string& method) { SetWriteMethodOverride(method); }
    ~MethodOverride() { SetWriteMethodOverride(""); }
};

class CopyWriteDb : public test::WriterDb {
protected:
    std::unique_ptr<TTableDestOptions> Dest(const std::string& table, const std::string& loadType,
                                            const std::vector<TDestItemInfo>& fields = {})
    {
        auto dest = NewTableDestOptions(db.get());
        dest->SchemaOptions().Schema = schema;
        dest->TableOptions().Schema = schema;
        dest->TableOptions().TableName = table;
        dest->TableOptions().LoadType = loadType;
        dest->TableOptions().UpdateKey = "k";
        for (const TDestItemInfo& field : fields)
            dest->AddDestItemFromFile(field);
        dest->PrepareConvert();
        return dest;
    }
    // Loads rows into table with the method; the writer's method and the errors.
    std::pair<std::string, test::RunResult> Load(const std::string& method, const std::string& table,
                                                 const Rows& rows, const std::vector<TDestItemInfo>& fields = {},
                                                 const std::string& loadType = "Append")
    {
        MethodOverride use(method);
        auto dest = Dest(table, loadType, fields);
        if (dest->DataWriter()->NeedReadSourceSample())
            dest->DataWriter()->ReadSourceSample(rows);
        auto result = RunRows(*dest->DataWriter(), rows);
        return {dynamic_cast<TUniDBWriter&>(*dest->DataWriter()).WriteMethod(), result};
    }
    Rows All(const std::string& table) { return db->Rows("select * from " + T(table) + " order by k"); }
};

TEST_F(CopyWriteDb, SameTableAsTheMultiRowMethod)
{
    const std::string columns = " (k int primary key, s text, na text, n numeric(14,3), i bigint, b boolean, "
                                "d timestamp, a date, z timestamptz, m text, j jsonb)";
    db->Connection.Execute("create table " + T("va") + columns);
    db->Connection.Execute("create table " + T("cp") + columns);
    const std::vector<TDestItemInfo> fields = {
        {"k", "", "", false},         {"s", "", "", false},          {"na", "", "NA", false},
        {"n", "", "", false},         {"i", "", "", false},          {"b", "", "", false},
        {"d", "yyyy-mm-dd hh24:mi:ss.fff", "", false},               {"a", "auto detect", "", false},
        {"z", "auto detect", "", false}, {"m", "", "", false},       {"j", "", "", false}};
    const Rows rows = {
        {"1", "plain", "x", "1,5", "NumberLong(\"42\")", "yes", "2021-05-06 10:20:30.125", "06.05.2021",
         "2021-05-06 10:20:30+02:00", "memo", "{\"a\": [1, 2]}"},
        {"2", "null", "na", "N/A", "", "n", "", "null", "", "", "null"},
        {"3", "(null)", "NA", "NaN", "-", "N/A", "1900-01-01 00:00:00.000", "31.12.1999", "2021-01-01 00:00:00+00:00",
         "(null)", "{}"},
        {"4", "tab\there\nline\r\nback\\slash \\N 'q' \"d\"", "", "-0,005", "-9223372036854775808", "TRUE",
         "1999-12-31 23:59:59.999", "01.01.2000", "2000-02-29 12:00:00-05:30", "\xE6\x97\xA5\xE6\x9C\xAC \\.", "[]"},
        {"5", "", "NULL", "1.234,5", "FF", "0", "2000-01-01 00:00:00.000", "", "", " lead and trail ", "\"s\""}};
    const auto [vaMethod, va] = Load("values_array", "va", rows, fields);
    const auto [cpMethod, cp] = Load("copy", "cp", rows, fields);
    EXPECT_EQ(vaMethod, "values_array");
    EXPECT_EQ(cpMethod, "copy");
    // Row 5's "FF" is no number in the notation of its field's first value.
    EXPECT_EQ(va.Errors, 1);
    EXPECT_EQ(cp.Errors, 1);
    ASSERT_EQ(cp.Messages.size(), 1u);
    EXPECT_EQ(cp.Messages[0].substr(cp.Messages[0].find('\n')), va.Messages.at(0).substr(va.Messages[0].find('\n')));
    EXPECT_EQ(All("cp"), All("va"));
    EXPECT_EQ(db->Scalar("select count(*) from " + T("cp")), std::to_string(rows.size() - va.Errors));
    // The hostile text arrives exactly.
    EXPECT_EQ(db->Scalar("select s from " + T("cp") + " where k = 4"), rows[3][1]);
}

// Three refused rows in a full batch and one in the short last batch: every
// other row is stored, each refused row is one error with the server's message
// and one line of the bad-record file.
TEST_F(CopyWriteDb, RefusedRowsAreFoundAlone)
{
    constexpr int batch = TCopyExecutor::kBatchRows;
    constexpr int count = batch + 2345;
    db->Connection.Execute("create table " + T("t") + " (k int primary key, name text, qty int check (qty >= 0))");
    Rows rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({std::to_string(i), "name\t" + std::to_string(i), std::to_string(i % 7)});
    const int badRows[] = {1, batch / 2, batch, count};
    for (const int bad : badRows)
        rows[static_cast<std::size_t>(bad - 1)][2] = "-" + std::to_string(bad);
    rows[200][0] = "100";   // a duplicate key: refused by the server while the COPY runs

    test::TempDir dir;
    test::RowsReader reader({"k", "name", "qty"}, rows, dir.file("src_bad.txt"));
    TBadFileCreator bad;
    MethodOverride use("copy");
    auto dest = Dest("t", "Append");
    const auto result = RunRows(*dest->DataWriter(), rows, &bad, &reader);
    EXPECT_EQ(result.Errors, 5);
    EXPECT_EQ(db->Scalar("select count(*) from " + T("t")), std::to_string(count - 5));
    EXPECT_EQ(db->Scalar("select name from " + T("t") + " where k = 100"), "name\t100");
    ASSERT_EQ(result.Messages.size(), 5u);   // one per group of 100 rows with a refused row
    EXPECT_THAT(result.Messages[0], testing::HasSubstr("violates check constraint"));
    EXPECT_THAT(result.Messages[1], testing::HasSubstr("duplicate key"));
    auto badLine = [](int k) { return std::to_string(k) + ",'name\t" + std::to_string(k) + "',-" + std::to_string(k) + "\r\n"; };
    EXPECT_EQ(test::readFile(dir.file("src_bad.txt")), "\xEF\xBB\xBF\"k\",\"name\",\"qty\"\r\n" + badLine(1) +
                                                          "100,'name\t201',5\r\n" + badLine(batch / 2) + badLine(batch) +
                                                          badLine(count));
}

// A value no number is a record error before the row joins a batch.
TEST_F(CopyWriteDb, ValueErrorsAreRecordErrors)
{
    db->Connection.Execute("create table " + T("t") + " (k int, v numeric(10,3))");
    const auto [method, result] = Load("copy", "t", {{"1", "1,234"}, {"2", "1); drop table x; --"}, {"3", "2"}});
    EXPECT_EQ(result.Errors, 1);
    EXPECT_THAT(result.Messages.at(0), testing::StartsWith("TCopyExecutor.SetValue v\r\n"));
    EXPECT_EQ(All("t"), (Rows{{"1", "1234.000"}, {"3", "2.000"}}));
}

// A text with NUL cannot be stored: on both methods it is one record error
// with the reason, kept in the bad-record file as the source gave it, and the
// rows around it (of the same batch) are stored.
TEST_F(CopyWriteDb, ATextWithNulCostsOnlyItsOwnRecord)
{
    db->Connection.Execute("create table " + T("t") + " (k int, s text)");
    const Rows rows = {{"1", "a"}, {"2", std::string("a\0b", 3)}, {"3", "c"}, {"4", "d"}};
    for (const char* method : {"values_array", "copy"}) {
        test::TempDir dir;
        test::RowsReader reader({"k", "s"}, rows, dir.file("src_bad.txt"));
        TBadFileCreator bad;
        MethodOverride use(method);
        auto dest = Dest("t", "Replace");
        const auto result = RunRows(*dest->DataWriter(), rows, &bad, &reader);
        EXPECT_EQ(result.Errors, 1) << method;
        ASSERT_EQ(result.Messages.size(), 1u) << method;
        EXPECT_THAT(result.Messages[0], testing::EndsWith("\r\nA text holds a NUL character, which the database cannot store"));
        EXPECT_EQ(All("t"), (Rows{{"1", "a"}, {"3", "c"}, {"4", "d"}})) << method;
        EXPECT_EQ(test::readFile(dir.file("src_bad.txt")),
                  "\xEF\xBB\xBF\"k\",\"s\"\r\n\"2\",\"" + rows[1][1] + "\"\r\n") << method;
    }
}

// A date is stored as written on every method, 1 January 1900 and 31 December
// 1899 too; a text that holds more than its field's format reads is a record
// error on every method, never the day the format reads of it.
TEST_F(CopyWriteDb, DatesAsWrittenOnEveryMethod)
{
    db->Connection.Execute("set timezone = 'UTC'");
    db->Connection.Execute("create table " + T("t") + " (k int primary key, d date, ts timestamp, tz timestamptz)");
    db->Connection.Execute("create table " + T("z") + " (k int primary key, z timestamptz)");
    const Rows dates = {{"1", "1900-01-01", "1900-01-01", "1900-01-01"},
                        {"2", "1899-12-31", "1899-12-31 00:00:00", "1899-12-31"},
                        {"3", "", "N/A", "0000-00-00 00:00:00.0"}};
    const Rows stored = {{"1", "1900-01-01", "1900-01-01 00:00:00", "1900-01-01 00:00:00+00"},
                         {"2", "1899-12-31", "1899-12-31 00:00:00", "1899-12-31 00:00:00+00"},
                         {"3", "<NULL>", "<NULL>", "<NULL>"}};
    const Rows zoned = {{"1", "2021-03-04T05:06:07+05:30"}, {"2", "2021-03-04"}};
    const std::vector<TDestItemInfo> dayOnly = {{"k", "", "", false}, {"z", "yyyy-mm-dd", "", false}};
    for (const auto& [method, loadType] : {std::pair("values_array", "Replace"), std::pair("copy", "Replace"),
                                           std::pair("auto", "Update"), std::pair("auto", "Upsert")}) {
        const std::string run = std::string(method) + " " + loadType;
        for (const char* table : {"t", "z"}) {
            db->Connection.Execute("delete from " + T(table));
            if (std::string(loadType) == "Update")
                db->Connection.Execute("insert into " + T(table) + " (k) values (1), (2), (3)");
        }
        EXPECT_EQ(Load(method, "t", dates, {}, loadType).second.Errors, 0) << run;
        EXPECT_EQ(All("t"), stored) << run;

        const auto [used, result] = Load(method, "z", zoned, dayOnly, loadType);
        EXPECT_EQ(used, std::string(method) == "auto" ? "merge" : method);
        EXPECT_EQ(result.Errors, 1) << run;
        ASSERT_EQ(result.Messages.size(), 1u) << run;
        EXPECT_THAT(result.Messages[0], testing::EndsWith("\r\n\"2021-03-04T05:06:07+05:30\" is not a date in the "
                                                          "format yyyy-mm-dd of field z")) << run;
        EXPECT_EQ(db->Rows("select k, z from " + T("z") + " where z is not null"),
                  (Rows{{"2", "2021-03-04 00:00:00+00"}})) << run;
    }
}

// Replace empties the table first; Upsert is merged by sets; binary large
// objects store the same bytes as the one-by-one method.
TEST_F(CopyWriteDb, LoadTypesAndLargeObjects)
{
    db->Connection.Execute("create table " + T("t") + " (k int primary key, data bytea, memo text)");
    db->Connection.Execute("insert into " + T("t") + " values (9, null, 'old')");
    const std::string bytes = "it's a \\x00 back\\slash \xE6\x97\xA5\xE6\x9C\xAC \"quoted\"\t\r\n";
    const Rows rows = {{"1", bytes, ""}, {"2", "null", "x"}};
    const auto [copyMethod, copied] = Load("copy", "t", rows, {}, "Replace");
    EXPECT_EQ(copyMethod, "copy");
    EXPECT_EQ(copied.Errors, 0);
    const Rows byCopy = db->Rows("select k, data, memo from " + T("t") + " order by k");
    EXPECT_EQ(byCopy.size(), 2u);
    const auto [oneMethod, byOne] = Load("values_array", "t", rows, {}, "Replace");
    EXPECT_EQ(oneMethod, "one_by_one");
    EXPECT_EQ(db->Rows("select k, data, memo from " + T("t") + " order by k"), byCopy);
    EXPECT_EQ(Load("auto", "t", rows, {}, "Replace").first, "copy");
    EXPECT_EQ(db->Rows("select k, data, memo from " + T("t") + " order by k"), byCopy);
    EXPECT_EQ(Load("copy", "t", rows, {}, "Upsert").first, "merge");
    EXPECT_EQ(db->Rows("select k, data, memo from " + T("t") + " order by k"), byCopy);
}

// Fields given in order go straight onto the batch's open row; any other
// order, a field given twice, a refused field and a record error held while
// a row is open are built in the field slots instead: the same rows reach
// the table, and nothing of a record that was not written does.
TEST_F(CopyWriteDb, FieldsInAnyOrderGiveTheSameRows)
{
    db->Connection.Execute("create table " + T("t") + " (k int primary key, name text, qty int)");
    for (const char* loadType : {"Append", "Upsert"}) {   // COPY itself, and merged from a COPY
        MethodOverride use("copy");
        auto dest = Dest("t", loadType);
        TDataWriter& writer = *dest->DataWriter();
        const auto record = [&](const std::vector<std::pair<int, std::string>>& values) {
            writer.StartRecord();
            for (const auto& [field, value] : values)
                writer.SetValue(field, value);
        };
        const auto messageOf = [](const std::function<void()>& step) {
            try {
                step();
            } catch (const Exception& e) {
                return e.message();
            }
            return std::string("no failure");
        };
        db->Connection.Execute("truncate " + T("t"));
        writer.BeforeWork();
        record({{0, "1"}, {1, "in\torder"}, {2, "10"}});
        writer.Write();
        record({{2, "20"}, {1, "back\\wards"}, {0, "2"}});
        writer.Write();
        record({{0, "3"}, {1, "first"}, {1, "second"}, {2, "30"}});
        writer.Write();
        // Refused at its last field, and the batch sent with the record open.
        EXPECT_THAT(messageOf([&] { record({{0, "4"}, {1, "refused"}, {2, "not a number"}}); }),
                    testing::EndsWith("Executor.SetValue qty\r\n\"not a number\" is not a number"));
        writer.Settle();
        record({{0, "5"}, {1, "after"}, {2, "50"}});
        writer.Write();
        // A record the converter refuses after its values were given: held as
        // an error with every field on the open row, and the batch sent.
        record({{0, "6"}, {1, "refused whole"}, {2, "60"}});
        writer.HoldRecordError();
        writer.Settle();
        record({{0, "7"}, {1, "no qty"}});
        EXPECT_EQ(messageOf([&] { writer.Write(); }), "Record is incomplete: field 2 has no value");
        writer.HoldRecordError();
        record({{0, "8"}, {1, "line\nbreak"}, {2, "null"}});
        writer.Write();
        writer.Settle();
        writer.AfterWork();
        EXPECT_EQ(All("t"), (Rows{{"1", "in\torder", "10"},
                                  {"2", "back\\wards", "20"},
                                  {"3", "second", "30"},
                                  {"5", "after", "50"},
                                  {"8", "line\nbreak", "<NULL>"}}))
            << loadType;
    }
}

TEST(WriteMethodSetting, FileKeyOverrideAndUnknownNames)
{
    test::TempDir dir;
    const std::string ini = dir.file("config.ini");
    EXPECT_EQ(ReadWriteMethod(ini), "auto");
    TIniFile(ini).WriteString("DBImport", "WriteMethod", "Copy");
    EXPECT_EQ(ReadWriteMethod(ini), "copy");
    TIniFile(ini).WriteString("DBImport", "WriteMethod", "loader");
    EXPECT_THROW(ReadWriteMethod(ini), Exception);
    try {
        SetWriteMethodOverride("fast");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Unknown write method: fast");
    }
    {
        MethodOverride use("VALUES_ARRAY");
        EXPECT_EQ(ChosenWriteMethod(), "values_array");
    }
}

} // namespace
} // namespace tarnwick
