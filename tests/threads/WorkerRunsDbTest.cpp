// Conversion runs and a SQL script on a worker thread against the test server:
// the same rows, lines and outcome as on the calling thread, reported to the observer.
#include "../cmdline/RealSessionFactory.h"
#include "../convert/ConvertFixtures.h"
#include "RecordingObserver.h"

#include "app/Tarnwick.h"
#include "connection/DBLogon.h"
#include "connection/ScriptTask.h"
#include "convert/SessionTask.h"
#include "jsonsource/JsonNodeCache.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace tarnwick::test {
namespace {

// Logs on to the test server, creates a two-column table for each test and drops it afterwards.
// The sessions run against that table on both threads.
class WorkerRunsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns only from SetUp; TearDown still runs, which is why it checks
        // DatabaseObject before using it.
        TARNWICK_REQUIRE_SERVER();
        // Registered before any worker starts, as the program does.
        RegisterStartupClasses();
        DatabaseObject = std::make_unique<TDBObjectFactory>("Postgres");
        const ServerSettings s = serverSettings();
        // A failed logon ends SetUp here, so the table is never created.
        ASSERT_TRUE(Database().GetLogon().LogonFromParams({"server=" + s.host, "port=" + s.port, "database=" + s.database,
                                                         "username=" + s.user, "password=" + s.password}));
        Connection().Execute("create table " + Table + " (id bigint primary key, name text)");
    }
    void TearDown() override
    {
        // The node cache is process-wide, so it is emptied for the next test.
        TJsonNodeCache::Clear();
        if (DatabaseObject && Database().GetLogon().IsConnected())
            Connection().Execute("drop table if exists " + Table);
    }
    TConnection& Connection() { return Database().GetConnection(); }

    // An array of records with ids from `first`; the record with id `bad` has a text for its id.
    static std::string Records(int first, int count, int bad = -1)
    {
        // For example, Records(1, 2, 2) gives [{"id":1,"name":"n1"},\n{"id":"x","name":"n2"}];
        // only the first record has no leading comma.
        std::string text = "[";
        for (int id = first; id < first + count; ++id) {
            const std::string number = std::to_string(id);
            text += (id == first ? "" : ",\n") + std::string("{\"id\":") + (id == bad ? "\"x\"" : number) +
                    ",\"name\":\"n" + number + "\"}";
        }
        return text + "]";
    }
    std::string DestKeys() const
    {
        // These are the session keys shared by the load tests, each ending in CRLF, appended after
        // the [Load] section's own keys.
        return "DataItem=[]\r\nDestSchema=public\r\nDestTable=" + Table +
               "\r\nLoadType=0\r\nDestFields=id**NULL|name**NULL\r\nErrorsToAllow=50\r\n";
    }
    std::vector<std::string> Rows()
    {
        // Each row becomes "id name", such as "1 b", in id order, so two runs compare line by
        // line.
        const TResult result = Connection().Execute("select id, name from " + Table + " order by id");
        std::vector<std::string> rows;
        for (int r = 0; r < result.RowCount(); ++r)
            rows.push_back(result.Value(r, 0) + " " + result.Value(r, 1));
        return rows;
    }

    // Runs the session once on the calling thread and once on a worker, emptying
    // the table before each; both must give the same outcome, lines and rows.
    TRecordingObserver RunBothWays(const std::string& sessionFile)
    {
        // The session is loaded once and run twice, so both runs use the same settings.
        TRealSessionFactory factory(Database());
        std::unique_ptr<TConvertSession> session = factory.LoadSession(sessionFile);
        TRecordingObserver here, worker;
        here.RunHere(SessionRunTask(*session, Dir.file("here.log")));
        const std::vector<std::string> rowsHere = Rows();
        // Emptying the table and the node cache makes the worker run start from the same state as
        // the first run.
        Connection().Execute("truncate " + Table);
        TJsonNodeCache::Clear();
        worker.RunOnWorker(SessionRunTask(*session, Dir.file("worker.log")));
        EXPECT_NE(worker.Thread, std::this_thread::get_id());
        EXPECT_EQ(worker.Events, here.Events);
        EXPECT_EQ(Rows(), rowsHere);
        // Elapsed times differ between the runs, so the lines are compared without them.
        EXPECT_EQ(WithoutTimes(worker.Messages), WithoutTimes(here.Messages));
        // The observer hears every line the log file gets.
        EXPECT_EQ(Joined(worker.Messages), Joined(LogLines(Dir.file("worker.log"))));
        // Only the worker's record goes back, for each test's own checks.
        return worker;
    }
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }
    // How often the progress went back: once at the start of each further item.
    static int Restarts(const std::vector<std::int64_t>& positions)
    {
        // For positions 5, 10, 3, 8, the one drop from 10 to 3 counts, giving 1.
        int restarts = 0;
        for (std::size_t i = 1; i < positions.size(); ++i)
            restarts += positions[i] < positions[i - 1];
        return restarts;
    }
    // The lines with the elapsed time cut off.
    static std::vector<std::string> WithoutTimes(std::vector<std::string> lines)
    {
        for (std::string& line : lines)
            line = line.substr(0, line.find("Elapsed:"));
        return lines;
    }

    // The process id keeps this table name apart from that of another test process on the same
    // server.
    std::string Table = "worker_runs_" + std::to_string(getpid());
    std::unique_ptr<TDBObjectFactory> DatabaseObject;
    // This is valid only after SetUp has created DatabaseObject.
    TDBObjectFactory& Database() { return *DatabaseObject; }
    TempDir Dir;
};

TEST_F(WorkerRunsDb, OneFileLoadOnAWorker)
{
    // There are 3000 records with a text id at 7, which the bigint column rejects.
    const std::string data = Dir.write("orders.json", Records(1, 3000, 7));
    const std::string session = Dir.write("orders.jif", "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\n"
                                                        "DestType=Table\r\nSourceFile=" + data + "\r\n" + DestKeys());
    const TRecordingObserver run = RunBothWays(session);
    EXPECT_EQ(run.Events, (std::vector<std::string>{"started", "finished 1"}));   // one record rejected
    EXPECT_EQ(Rows().size(), 2999u);
    ASSERT_FALSE(run.Positions.empty());
    // With one file the progress only rises, ending at the 2999 records converted.
    EXPECT_EQ(Restarts(run.Positions), 0);
    EXPECT_EQ(run.Positions.back(), 2999);
    EXPECT_NE(std::find(run.Messages.begin(), run.Messages.end(), "Total Convert Records: 2999"), run.Messages.end());
}

TEST_F(WorkerRunsDb, SetOfFilesIntoOneTableOnAWorker)
{
    // write creates the set subfolder; together the two files hold ids 1 to 3000.
    Dir.write("set/a.json", Records(1, 2000));
    Dir.write("set/b.json", Records(2001, 1000));
    const std::string session = Dir.write("all.jin", "[Load]\r\nConvertType=JsonSetToTable\r\nSourceType=JsonSet\r\n"
                                                     "DestType=Table\r\nDataFolder=" + Dir.file("set") +
                                                     "\r\nFilter=*.json\r\n" + DestKeys());
    const TRecordingObserver run = RunBothWays(session);
    EXPECT_EQ(run.Events, (std::vector<std::string>{"started", "finished 0"}));
    EXPECT_EQ(Rows().size(), 3000u);
    ASSERT_FALSE(run.Positions.empty());
    // Progress may drop at most once, when the second file starts again from zero.
    EXPECT_LE(Restarts(run.Positions), 1);
    EXPECT_EQ(run.Positions.back(), 1000);   // the second file's records
    EXPECT_NE(std::find(run.Messages.begin(), run.Messages.end(), "Total Convert Records: 3000"), run.Messages.end());
}

TEST_F(WorkerRunsDb, SqlScriptOnAWorker)
{
    TRecordingObserver run;
    // Each of the two statements yields one message, and the progress ends at 2.
    run.RunOnWorker(SqlScriptTask(Connection(), "insert into " + Table + " values (1, 'a');\n"
                                                "update " + Table + " set name = 'b';\n"));
    EXPECT_EQ(run.Events, (std::vector<std::string>{"started", "finished 0"}));
    EXPECT_EQ(run.Messages.size(), 2u);
    EXPECT_EQ(run.Positions.back(), 2);
    // The update leaves the inserted row's name as b.
    EXPECT_EQ(Rows(), std::vector<std::string>{"1 b"});

    TRecordingObserver failing;
    // Inserting text into the bigint id fails, and the failure carries the server's error text.
    failing.RunOnWorker(SqlScriptTask(Connection(), "insert into " + Table + " values ('x', 'a');"));
    ASSERT_EQ(failing.Events.size(), 2u);
    EXPECT_NE(failing.Events[1].find("failed: "), std::string::npos);
    EXPECT_NE(failing.Events[1].find("invalid input syntax for type bigint"), std::string::npos) << failing.Events[1];
}

} // namespace
} // namespace tarnwick::test
