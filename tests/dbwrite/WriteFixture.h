#pragma once
// Shared pieces of the writer tests: a session's database objects on the test
// server, a schema of this process's own, a small reader over rows in memory,
// and a driver that moves rows through a writer the way the converter does.
#include "connection/Connection.h"
#include "dbschema/PostgresDBDictionary.h"
#include "dbschema/TableStruct.h"
#include "dbwrite/DataWriter.h"
#include "jsonsource/JsonReader.h"
#include "platform/DataReader.h"
#include "platform/Exception.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick::test {

// The database objects a session gives its destination options.
class TestDatabase : public TDBSchemaSource {
public:
    TestDatabase()
    {
        Connection.Open();
        Dictionary.SetConnection(&Connection);
    }
    std::string GetDBType() const override { return "Postgres"; }
    TDBDictionary& GetDictionary() override { return Dictionary; }

    // Every row of a query, each value as text and NULL as "<NULL>".
    std::vector<std::vector<std::string>> Rows(const std::string& sql)
    {
        const TResult result = Connection.Execute(sql);
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < result.RowCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < result.FieldCount(); ++c)
                row.push_back(result.IsNull(r, c) ? "<NULL>" : result.Value(r, c));
            rows.push_back(std::move(row));
        }
        return rows;
    }
    std::string Scalar(const std::string& sql) { return Rows(sql).at(0).at(0); }

    TConnection Connection;
    TPostgresDBDictionary Dictionary;
};

// A schema of this process, dropped with everything in it at the end.
class WriterDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        db = std::make_unique<TestDatabase>();
        schema = "dbwrite_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::transform(schema.begin(), schema.end(), schema.begin(), [](unsigned char c) { return std::tolower(c); });
        db->Connection.Execute("create schema " + Q(schema));
    }
    void TearDown() override
    {
        if (db && db->Connection.IsOpen())
            db->Connection.Execute("drop schema if exists " + Q(schema) + " cascade");
    }
    std::string Q(const std::string& name) const { return db->Dictionary.Helper().QuoteName(name); }
    std::string T(const std::string& table) const { return Q(schema) + "." + Q(table); }

    std::unique_ptr<TestDatabase> db;
    std::string schema;
};

// Rows in memory as a source, for the bad-record file.
class RowsReader : public TDataReader {
public:
    RowsReader(std::vector<std::string> names, std::vector<std::vector<std::string>> rows, std::string badFile)
        : Names(std::move(names)), Data(std::move(rows)), BadFile(std::move(badFile))
    {
        FHasFieldNames = true;
    }
    void Open() override { Index = 0; }
    void Close() override {}
    void GotoIndex(int rowNo) override { Index = rowNo - 1; }
    bool HasNext() override { return Index < static_cast<int>(Data.size()); }
    void Next() override { ++Index; }
    std::string GetFieldName(int i) override { return Names.at(static_cast<std::size_t>(i)); }
    std::string GetFieldValue(int i) override
    {
        return Data.at(static_cast<std::size_t>(Index)).at(static_cast<std::size_t>(i));
    }
    int GetTotalRows() override { return static_cast<int>(Data.size()); }
    int GetFieldCount() override { return static_cast<int>(Names.size()); }
    std::string GetDesc() override { return "rows"; }
    std::string GetBadFileName() override { return BadFile; }
    std::string ClassName() const override { return "RowsReader"; }

    std::vector<std::string> Names;
    std::vector<std::vector<std::string>> Data;
    std::string BadFile;
    int Index = 0;
};

struct RunResult {
    int Written = 0;    // Write calls that returned
    int Errors = 0;     // one per failed record or failed row of a group
    std::vector<std::string> Messages;
};

// The converter's record loop, reduced: values, Write, and what a failure
// hands to the bad-record file (the record, or the failed rows of a group).
inline RunResult RunRows(TDataWriter& writer, const std::vector<std::vector<std::string>>& rows,
                         TBadRecordSink* bad = nullptr, RowsReader* reader = nullptr)
{
    RunResult result;
    if (bad && reader) {
        bad->SetSource(*reader);
        bad->StartCreate();
    }
    writer.BeforeWork();
    // A writer that sends large batches reports the refused rows it settled.
    const auto settled = [&] {
        for (const TSettledError& error : writer.TakeSettled()) {
            if (error.Held)
                continue;
            result.Messages.push_back(error.Message);
            result.Errors += std::max(1, error.Rows);
            if (bad)
                bad->WriteFailedData(error.Data);
        }
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (reader)
            reader->Index = static_cast<int>(r);
        writer.StartRecord();
        try {
            for (std::size_t i = 0; i < rows[r].size(); ++i)
                writer.SetValue(static_cast<int>(i), rows[r][i]);
        } catch (const Exception& e) {
            ++result.Errors;
            result.Messages.push_back(e.message());
            if (bad)
                bad->WriteCurrentRecord();
            continue;
        }
        try {
            writer.Write();
            ++result.Written;
        } catch (const Exception& e) {
            result.Messages.push_back(e.message());
            if (writer.IsBatchWrite()) {
                ++result.Written;   // the record itself went into the group
                result.Errors += std::max(1, writer.GetFailedRowCount());
                if (bad)
                    bad->WriteFailedData(writer.GetFailedData());
            } else {
                ++result.Errors;
                if (bad)
                    bad->WriteCurrentRecord();
            }
        }
        settled();
    }
    writer.Settle();
    settled();
    try {
        writer.AfterWork();
    } catch (const Exception& e) {
        result.Messages.push_back(e.message());
        result.Errors += std::max(1, writer.GetFailedRowCount());
        if (bad)
            bad->WriteFailedData(writer.GetFailedData());
    }
    if (bad)
        bad->EndCreate();
    return result;
}

// A JSON file as the reader gives it: column names and every row's texts.
struct JsonRows {
    std::vector<std::string> Names;
    std::vector<std::vector<std::string>> Values;
};

inline JsonRows ReadJsonRows(const std::string& file, const std::string& dataItem, int sublevel,
                             std::size_t maxRows = std::numeric_limits<std::size_t>::max())
{
    TJsonReader reader;
    reader.SetFileName(file);
    reader.DataItem = dataItem;
    reader.Sublevel = sublevel;
    reader.Open();
    JsonRows rows;
    for (int i = 0; i < reader.GetFieldCount(); ++i)
        rows.Names.push_back(reader.GetFieldName(i));
    for (; reader.HasNext() && rows.Values.size() < maxRows; reader.Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < reader.GetFieldCount(); ++i)
            row.push_back(reader.GetFieldValue(i));
        rows.Values.push_back(std::move(row));
    }
    return rows;
}

// The examples folder of the repository.
inline std::string ExamplesFolder() { return std::string(TARNWICK_TEST_DATA) + "/../../examples/"; }

} // namespace tarnwick::test
