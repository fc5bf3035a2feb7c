// A stop requested from another thread ends a load wherever it waits: in a
// statement on the server (a TRUNCATE waiting for a lock, a multi-row INSERT
// or a COPY batch waiting for a row another session holds). Afterwards the
// table holds exactly the rows the log reports, the rows of the cancelled
// group are in the bad-record file, and the log ends with the stop and the totals.
#include "StopFixtures.h"

#include "../convert/ConvertFixtures.h"
#include "app/Tarnwick.h"
#include "connection/Connection.h"
#include "connection/DBLogon.h"
#include "convert/CorvandSessionObjectFactory.h"
#include "convert/DBObjectFactory.h"
#include "convert/Outputer.h"
#include "dbwrite/WriteMethodSetting.h"
#include "jsonsource/JsonNodeCache.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "session/ConvertSession.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <unistd.h>

namespace tarnwick::test {
namespace {

// The test server, as the PG* variables of the environment name it.
TConnection OpenConnection()
{
    TConnection connection;
    connection.Open();
    return connection;
}

long Number(TConnection& connection, const std::string& sql)
{
    return std::stol(connection.Execute(sql).Value(0, 0));
}

// A statement that waits on the server ends when the run on its thread is
// asked to stop: while it waits, and also when the request came just before.
TEST(StopStatementDb, AStopCancelsTheStatementTheRunWaitsFor)
{
    TARNWICK_REQUIRE_SERVER();
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "requested before the statement" : "requested while it waits");
        TConnection waiting = OpenConnection();
        TConnection watcher = OpenConnection();
        const std::string pid = waiting.Execute("select pg_backend_pid()").Value(0, 0);
        TStopRequest stop;
        if (before)
            stop.Request();
        std::string state;
        {
            Worker worker([&] {
                const TStopScope scope(stop);
                try {
                    waiting.Execute("select pg_sleep(60)");
                } catch (const DatabaseException& e) {
                    state = e.sqlState();
                }
            });
            if (!before) {
                EXPECT_TRUE(WaitUntil(worker, [&] {
                    return Number(watcher, "select count(*) from pg_stat_activity where pid = " + pid +
                                               " and query like 'select pg_sleep%'") == 1;
                }));
                stop.Request();
            }
            EXPECT_TRUE(worker.EndsWithin());
        }
        EXPECT_EQ(state, "57014");   // query_canceled
        // The connection serves the next statement of a later run.
        EXPECT_EQ(waiting.Execute("select 1").Value(0, 0), "1");
    }
}

// Cancel may come from another thread while the connection closes or opens
// again; it never uses a freed cancel handle (the sanitizers would say so).
TEST(StopStatementDb, CancelWhileTheConnectionClosesAndOpens)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = OpenConnection();
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done)
            connection.Cancel();
    });
    for (int i = 0; i < 20; ++i) {
        connection.Close();
        connection.Open();
    }
    done = true;
    canceller.join();
    EXPECT_TRUE(connection.IsOpen());
}

struct LoadCase {
    const char* name;
    const char* method;
    int loadType;        // 0 Append, 1 Replace
    int records;
    std::string hold;    // what another session holds while the load runs; %T is the table
    long loaded;         // the rows that reach the table before the stop
    int groupFirst;      // the cancelled group, which goes to the bad file: first and last id
    int groupLast;
};

class StopLoadDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        RegisterStartupClasses();
        const ServerSettings s = serverSettings();
        Database = std::make_unique<TDBObjectFactory>("Postgres");
        ASSERT_TRUE(Database->GetLogon().LogonFromParams({"server=" + s.host, "port=" + s.port,
                                                         "database=" + s.database, "username=" + s.user,
                                                         "password=" + s.password}));
        Admin = OpenConnection();
        Holder = OpenConnection();
        RunPid = Database->GetConnection().Execute("select pg_backend_pid()").Value(0, 0);
    }
    void TearDown() override
    {
        SetWriteMethodOverride("");
        TJsonNodeCache::Clear();
        if (Admin.IsOpen())
            Admin.Execute("drop table if exists " + Table);
    }

    std::string WriteSession(const LoadCase& c)
    {
        const std::string source = Dir.file("load.jsonl");
        std::ofstream out(source, std::ios::binary);
        for (int i = 1; i <= c.records; ++i)
            out << "{\"id\": " << i << ", \"note\": \"note " << i << " of a load that is stopped\"}\n";
        out.close();
        return Dir.write("load.jif", "[Load]\nConvertType=JsonToTable\nSourceType=Json\nDestType=Table\n"
                                     "SourceFile=" + source + "\nDataItem=\nSublevel=1\nDestSchema=public\n"
                                     "DestTable=" + Table + "\nLoadType=" + std::to_string(c.loadType) +
                                     "\nDestFields=id*integer**NULL|note*text**NULL\nErrorsToAllow=0\n");
    }

    // The ids of the notes in a text (the table's notes, or the bad file).
    static std::set<int> NoteIds(const std::string& text)
    {
        static const std::regex note(R"(note (\d+) of a load)");
        std::set<int> ids;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), note); it != std::sregex_iterator(); ++it)
            ids.insert(std::stoi((*it)[1]));
        return ids;
    }

    std::set<int> TableIds()
    {
        const TResult result = Admin.Execute("select string_agg(note, '|') from " + Table);
        return NoteIds(result.Value(0, 0));
    }

    std::unique_ptr<TDBObjectFactory> Database;
    TConnection Admin;
    TConnection Holder;
    std::string RunPid;
    TempDir Dir;
    const std::string Table = "stop_load_" + std::to_string(getpid());
};

TEST_F(StopLoadDb, AStopWhileTheLoadWaitsForALockEndsItWithAnHonestLog)
{
    const LoadCase cases[] = {
        {"TRUNCATE of Replace waits", "values_array", 1, 1000, "select count(*) from %T", 0, 0, 0},
        {"values_array group waits", "values_array", 0, 1000, "insert into %T values (150, 'held')", 100, 101, 200},
        {"COPY batch waits", "copy", 0, 120000, "insert into %T values (75000, 'held')", 50000, 50001, 75000},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Admin.Execute("drop table if exists " + Table);
        Admin.Execute("create table " + Table + " (id integer primary key, note text)");
        // Rows of an earlier load, which a cancelled TRUNCATE leaves in place.
        Admin.Execute("insert into " + Table + " values (-1, 'earlier'), (-2, 'earlier')");
        SetWriteMethodOverride(c.method);
        const std::string sessionFile = WriteSession(c);
        const std::string logFile = Dir.file("run.log");
        std::filesystem::remove(logFile);
        std::filesystem::remove(Dir.file("load_bad.txt"));

        Holder.Execute("begin");
        Holder.Execute(std::regex_replace(c.hold, std::regex("%T"), Table));
        TCorvandSessionObjectFactory factory(Database.get());
        std::unique_ptr<TConvertSession> session = factory.LoadSession(sessionFile);
        std::unique_ptr<TSessionExecutor> executor = factory.NewExecutor();
        std::unique_ptr<TOutputer> outputer = factory.NewOutputer(sessionFile, logFile);
        executor->SetConvertSession(*session);
        executor->SetOutputer(outputer.get());
        {
            Worker worker([&] { executor->Execute(); });
            EXPECT_TRUE(WaitUntil(worker, [&] {
                return Number(Admin, "select count(*) from pg_locks where not granted and pid = " + RunPid) > 0;
            })) << "the load never waited for the lock";
            executor->Stop();
            EXPECT_TRUE(worker.EndsWithin()) << "the run did not end after the stop";
            Holder.Execute("rollback");   // lets a run that did not stop end
        }

        EXPECT_EQ(executor->Outcome(), TRunOutcome::Partly);
        const std::vector<std::string> log = LogLines(logFile);
        const std::string total = "Total Convert Records: " + std::to_string(c.loaded);
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
                  (std::vector<std::string>{"Stopped", total, "End Convert"}));
        const std::string records = std::to_string(c.loaded) + " records    Elapsed: ";
        if (c.loaded > 0) {
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
                return line.rfind(records, 0) == 0;
            }));
        }

        // The table: the earlier rows and exactly the rows reported.
        std::set<int> expected;
        for (int id = 1; id <= c.loaded; ++id)
            expected.insert(id);
        EXPECT_EQ(TableIds(), expected);
        EXPECT_EQ(Number(Admin, "select count(*) from " + Table + " where id < 0"), 2);
        // The cancelled group is kept in the bad file, and no row is both there and in the table.
        const std::set<int> kept = NoteIds(readFile(Dir.file("load_bad.txt")));
        for (int id = c.groupFirst; id <= c.groupLast && id > 0; ++id)
            EXPECT_TRUE(kept.count(id)) << id << " is neither loaded nor kept";
        for (const int id : kept)
            EXPECT_FALSE(expected.count(id)) << id << " is loaded and kept";
        Admin.Execute("drop table " + Table);
    }
}

} // namespace
} // namespace tarnwick::test
