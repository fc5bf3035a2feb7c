// A session file run from the command line into a real PostgreSQL table, with
// the real JSON source options, table destination, writer and bad-record file.
#include "../convert/ConvertFixtures.h"
#include "RealSessionFactory.h"
#include "app/CmdLineDatabase.h"
#include "app/CmdLineProcessor.h"
#include "app/Tarnwick.h"
#include "connection/DBLogon.h"
#include "convert/CorvandSessionObjectFactory.h"
#include "convert/DBObjectFactory.h"
#include "dbwrite/BadFileCreator.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/FolderChoiceOptions.h"
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonSourceOptions.h"
#include "jsonsource/SourceSetOptions.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace tarnwick::test {
namespace {

class CmdLineDbSuite : public ::testing::Test {
protected:
    // Skips without a test server. Otherwise it logs on an admin factory with the same arguments
    // the runs use and creates the table they load.
    void SetUp() override
    {
        if (!serverConfigured())
            GTEST_SKIP() << "no PostgreSQL test server (run scripts/pg.sh start)";
        RegisterStartupClasses();
        AdminFactory = std::make_unique<TDBObjectFactory>("Postgres");
        const ServerSettings s = serverSettings();
        Logon = {"server=" + s.host, "port=" + s.port, "database=" + s.database, "username=" + s.user,
                 "password=" + s.password};
        ASSERT_TRUE(Admin().GetLogon().LogonFromParams(Logon));
        Admin().GetConnection().Execute("create table " + Table + " (id bigint primary key, name text)");
    }
    void TearDown() override
    {
        // Cleared so that parsed files do not carry over into the next test.
        TJsonNodeCache::Clear();
        // Dropped only when SetUp reached a connection; a skipped test has no factory.
        if (AdminFactory && Admin().GetLogon().IsConnected())
            Admin().GetConnection().Execute("drop table if exists " + Table);
    }

    // Runs a session over `json` and returns the exit code.
    int Run(const std::string& json)
    {
        const std::string data = Dir.write("orders.json", json);
        // A single-file JSON source into the table; DestKeys adds the table keys.
        return RunSession(Dir.write("orders.jif", "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\n"
                                                  "DestType=Table\r\nSourceFile=" + data + "\r\n" + DestKeys()));
    }
    std::string DestKeys(const std::string& loadType = "0") const
    {
        // The destination keys shared by every session. loadType is written as given, so a test
        // can pass numbers that are not load types.
        return "DataItem=[]\r\nDestSchema=public\r\nDestTable=" + Table + "\r\nLoadType=" + loadType +
               "\r\nDestFields=id**NULL|name**NULL\r\nErrorsToAllow=50\r\n";
    }
    // Every session run writes its log to run.log in the temporary folder.
    int RunSession(const std::string& session) { return RunWith({"session=" + session, "logfile=" + Dir.file("run.log")}); }
    // Runs with the logon arguments and `args`; returns the exit code.
    int RunWith(const std::vector<std::string>& args)
    {
        // Each run builds its own factory, session factory and processor. Only the node cache
        // could carry state between runs, and it is cleared after each run.
        TDBObjectFactory database("Postgres");
        TRealSessionFactory factory(database);
        TDBLogonCmdLineDatabase dest(database.GetLogon());
        TDBConvertCmdLineProcessor processor;
        processor.SetDestDatabase(&dest);
        processor.SetSessionObjectFactory(&factory);
        // The logon arguments come first and the test's arguments follow.
        std::vector<std::string> all = Logon;
        all.insert(all.end(), args.begin(), args.end());
        processor.Execute(all);
        TJsonNodeCache::Clear();
        return processor.ExitCode();
    }
    // A set session over the folder `folder` with further keys.
    std::string SetSession(const std::string& name, const std::string& folder, const std::string& keys = "",
                           const std::string& loadType = "0")
    {
        // A JsonSet session takes every *.json file in the folder; extra keys go before the
        // destination keys.
        return Dir.write(name, "[Load]\r\nConvertType=JsonSetToTable\r\nSourceType=JsonSet\r\nDestType=Table\r\n"
                               "DataFolder=" + folder + "\r\nFilter=*.json\r\n" + keys + DestKeys(loadType));
    }
    std::string OneSession(const std::string& name, const std::string& source, const std::string& keys = "",
                           const std::string& loadType = "0")
    {
        return Dir.write(name, "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\n"
                               "SourceFile=" + source + "\r\n" + keys + DestKeys(loadType));
    }
    // The first lines of the run's log, as many as `head` holds.
    std::vector<std::string> LogHead(std::size_t count)
    {
        std::vector<std::string> lines = LogLines(Dir.file("run.log"));
        // Fewer lines than asked leave the vector shorter; it is never padded.
        lines.resize(std::min(lines.size(), count));
        return lines;
    }
    std::vector<std::string> Rows()
    {
        // NULL shows as <null> and rows come sorted by numeric id, so each expected list is in id
        // order.
        const TResult result = Admin().GetConnection().Execute("select id, coalesce(name, '<null>') from " + Table + " order by id");
        std::vector<std::string> rows;
        for (int r = 0; r < result.RowCount(); ++r)
            rows.push_back(result.Value(r, 0) + " " + result.Value(r, 1));
        return rows;
    }

    // The process id keeps concurrent test processes on one server from sharing a table.
    std::string Table = "convert_cmdline_" + std::to_string(getpid());
    std::vector<std::string> Logon;
    std::unique_ptr<TDBObjectFactory> AdminFactory;
    TDBObjectFactory& Admin() { return *AdminFactory; }
    TempDir Dir;
};

TEST_F(CmdLineDbSuite, CleanRunLoadsEveryRecordAndExitsWith0)
{
    // 505874924095815681 is above 2^53, where a double loses integers, yet must arrive exact. Zoë
    // checks that UTF-8 text arrives unchanged.
    EXPECT_EQ(Run(R"([{"id": 505874924095815681, "name": "Zoë"}, {"id": 2, "name": null}, {"id": 3}])"), 0);
    // A member the record lacks is NULL, as JSON null is.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2 <null>", "3 <null>", "505874924095815681 Zoë"}));
    const auto lines = LogLines(Dir.file("run.log"));
    // The first log line is skipped; the rest is the report of a clean run, in order.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"Start Convert", "[info]\tSourceOptions.PrepareConvert",
                                        "From File: " + Dir.file("orders.json"),
                                        "To Table: \"public\".\"" + Table + "\"", "3 records    Elapsed: 00:00:00",
                                        "Total Convert Records: 3", "End Convert"}));
}

TEST_F(CmdLineDbSuite, RejectedRecordGoesToTheBadFileAndExitsWith1)
{
    // "x1" is not a bigint, so that record is rejected while the others load; a partly failed run
    // exits with 1.
    EXPECT_EQ(Run(R"([{"id": 1, "name": "a"}, {"id": "x1", "name": "b"}, {"id": 3, "name": "c"}])"), 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 a", "3 c"}));
    const auto lines = LogLines(Dir.file("run.log"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2 records    Elapsed: 00:00:00.  1 rows can not convert."),
              lines.end());
    // The rejected record's text goes to orders_bad.txt in the temporary folder.
    EXPECT_NE(readFile(Dir.file("orders_bad.txt")).find("x1"), std::string::npos);
}

TEST_F(CmdLineDbSuite, SetOfThreeFilesWhoseSecondFailsToOpen)
{
    Dir.write("in/a.json", R"([{"id": 1, "name": "a"}, {"id": 2, "name": "a"}])");
    // An empty file fails to open, so the set ends with one failed file and exit code 2.
    Dir.write("in/b.json", "");
    Dir.write("in/c.json", R"([{"id": 5, "name": "c"}])");
    const std::string session =
        Dir.write("all.jin", "[Load]\r\nConvertType=JsonSetToTable\r\nSourceType=JsonSet\r\nDestType=Table\r\n"
                             "DataFolder=" + Dir.file("in") + "\r\nFilter=*.json\r\nMoveFiles=1\r\nMoveToFolder=" +
                             Dir.file("done") + "\r\n" + DestKeys());
    // Loaded files move to this existing folder; the failed file stays in the input folder.
    std::filesystem::create_directory(Dir.file("done"));
    EXPECT_EQ(RunSession(session), 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 a", "2 a", "5 c"}));
    const auto lines = LogLines(Dir.file("run.log"));
    ASSERT_GE(lines.size(), 6u);
    // The report ends with the counts and the names of the failed files.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
              (std::vector<std::string>{"Total 3 files", "Converted 3 files", "Succeeded 2 files",
                                        "Failed (partly) 1 files", "Failed (partly) files:", Dir.file("in/b.json")}));
    EXPECT_TRUE(std::filesystem::exists(Dir.file("done/a.json")));
    EXPECT_TRUE(std::filesystem::exists(Dir.file("in/b.json")));
    EXPECT_TRUE(std::filesystem::exists(Dir.file("done/c.json")));
}

TEST_F(CmdLineDbSuite, LogFileThatIsAnyInputOfTheRunIsRefusedBeforeAnythingIsWritten)
{
    const std::string a = Dir.write("set/a.json", R"([{"id": 1, "name": "a"}])");
    const std::string b = Dir.write("set/b.json", R"([{"id": 2, "name": "b"}])");
    const std::string one = OneSession("one.jif", Dir.write("one.json", R"([{"id": 3, "name": "c"}])"));
    const std::string all = SetSession("all.jin", Dir.file("set"));
    const std::string workspace = Dir.write("jobs.txt", one + "\n" + all + "\n");
    std::filesystem::create_directory_symlink(Dir.file("set"), Dir.file("link"));
    struct Case {
        std::vector<std::string> args;
        std::string logFile;
    };
    // Each log name resolves to an input: a file of the set, the same file through ./.. or a link,
    // a name the set's filter would pick up once the log creates it, and a file read by a later
    // session of the workspace.
    const Case cases[] = {
        {{"session=" + all}, b},                                  // a file of the set
        {{"session=" + all}, Dir.file("link/../set/./b.json")},    // in another spelling
        {{"session=" + all}, Dir.file("link/b.json")},             // through a link
        {{"session=" + all}, Dir.file("set/run.json")},            // a file the set would take once it exists
        {{"workspace=" + workspace, "session=" + one}, b},         // read by a later session of the workspace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logFile);
        std::vector<std::string> args = c.args;
        args.push_back("logfile=" + c.logFile);
        // Refused with exit code 2 before any input or log is written.
        EXPECT_EQ(RunWith(args), 2);
        EXPECT_EQ(readFile(a), R"([{"id": 1, "name": "a"}])");
        EXPECT_EQ(readFile(b), R"([{"id": 2, "name": "b"}])");
        EXPECT_FALSE(std::filesystem::exists(Dir.file("set/run.json")));
        EXPECT_TRUE(Rows().empty());   // nothing ran
    }
}

TEST_F(CmdLineDbSuite, InputsAndOutputs)
{
    const std::string data = Dir.write("orders.json", R"([{"id": 1, "name": "a"}])");
    struct Case {
        std::string what;
        std::string session;
        int exitCode;
        std::vector<std::string> head;   // the log's first lines
        std::vector<std::string> rows;
    };
    // Builds a single-file session per load type, so each case has its own session file.
    const auto sessionFile = [&](const std::string& loadType, const std::string& keys = "") {
        return OneSession("orders_" + loadType + ".jif", data, keys, loadType);
    };
    // A number outside 0 to 3 leaves the load type as Append: the existing row stays, the new row
    // is added, and the log warns.
    const auto unknown = [&](const std::string& number) {
        const std::string session = sessionFile(number);
        return Case{"LoadType=" + number, session, 0,
                    {"[info]\t" + session,
                     "[warn]\tLoadType=" + number + " in " + session +
                         " is not a load type (0 Append, 1 Replace, 2 Update, 3 Upsert); the load type stays Append.",
                     "Start Convert"},
                    {"1 a", "9 kept"}};
    };
    // The session's log file is set to its own data file.
    const std::string logIsSource = sessionFile("0", "LogFile=" + data + "\r\n");
    const Case cases[] = {
        // An unknown load type never empties the table: it stays Append, and the log says so.
        unknown("4"),
        unknown("-1"),
        // The session's own log file is its source: the item fails inside the report's block.
        {"session log is the source", logIsSource, 2,
         {"[info]\t" + logIsSource, "Start Convert", "Convert Failed",
          "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(0) Exception", "Log File can not set to Source Data File.",
          "Total Convert Records: 0", "End Convert"},
         {"9 kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the single row 9 kept, so a replace or a lost load shows in Rows.
        Admin().GetConnection().Execute("delete from " + Table);
        Admin().GetConnection().Execute("insert into " + Table + " values (9, 'kept')");
        std::filesystem::remove(Dir.file("run.log"));
        EXPECT_EQ(RunSession(c.session), c.exitCode) << readFile(Dir.file("run.log"));
        EXPECT_EQ(LogHead(c.head.size()), c.head);
        EXPECT_EQ(Rows(), c.rows);
        // The data file is never written, whatever the case.
        EXPECT_EQ(readFile(data), R"([{"id": 1, "name": "a"}])");
    }
}

TEST_F(CmdLineDbSuite, FilesAndFolders)
{
    Dir.write("set/a.json", R"([{"id": 1, "name": "a"}])");
    std::filesystem::create_directory(Dir.file("empty"));
    // set/self points back at set, a loop for a recursive scan; set/out.json points outside the
    // folder.
    std::filesystem::create_directory_symlink(".", Dir.file("set/self"));
    std::filesystem::create_symlink(Dir.write("outside.json", R"([{"id": 7, "name": "secret"}])"), Dir.file("set/out.json"));
    struct Case {
        std::string what;
        std::string session;
        int exitCode;
        std::vector<std::string> lines;   // in the log, in this order
        std::vector<std::string> rows;
    };
    const std::string missing = Dir.file("nosuch");
    const std::string gone = Dir.file("gone");
    // A missing folder is an error with exit 2, while an empty folder is a clean run with no
    // records. A failed move leaves the file in place and gives exit 1.
    const Case cases[] = {
        // A typo in the folder is no empty set.
        {"missing folder", SetSession("missing.jin", missing), 2,
         {"Start Convert", "Data folder not found: " + missing, "Total Convert Records: 0"}, {}},
        {"empty folder", SetSession("empty.jin", Dir.file("empty")), 0, {"Start Convert", "Total Convert Records: 0"}, {}},
        // A link to "." is scanned once; a link out of the folder is not followed.
        {"links", SetSession("links.jin", Dir.file("set"), "Recursive=1\r\n"), 0, {"Total Convert Records: 1"}, {"1 a"}},
        // A converted file that stays where it is would be loaded again: the log says so.
        {"move fails", SetSession("move.jin", Dir.file("set"), "MoveFiles=1\r\nMoveToFolder=" + gone + "\r\n"), 1,
         {"Total Convert Records: 1",
          "Move file " + Dir.file("set/a.json") + " to " + gone + "/a.json failed: No such file or directory"},
         {"1 a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Admin().GetConnection().Execute("delete from " + Table);
        std::filesystem::remove(Dir.file("run.log"));
        EXPECT_EQ(RunSession(c.session), c.exitCode) << readFile(Dir.file("run.log"));
        const std::vector<std::string> lines = LogLines(Dir.file("run.log"));
        auto at = lines.begin();
        for (const std::string& line : c.lines) {
            // Searching from the last match requires the lines to appear in the given order.
            at = std::find(at, lines.end(), line);
            EXPECT_NE(at, lines.end()) << line << "\n" << readFile(Dir.file("run.log"));
        }
        EXPECT_EQ(Rows(), c.rows);
    }

    // A bad-record file of an earlier run does not outlive a clean run: it becomes its ".bak".
    EXPECT_EQ(Run(R"([{"id": "x", "name": "a"}])"), 1);
    ASSERT_TRUE(std::filesystem::exists(Dir.file("orders_bad.txt")));
    // The clean run renames the earlier bad file to orders_bad.txt.bak.
    EXPECT_EQ(Run(R"([{"id": 5, "name": "a"}])"), 0);
    EXPECT_FALSE(std::filesystem::exists(Dir.file("orders_bad.txt")));
    EXPECT_NE(readFile(Dir.file("orders_bad.txt.bak")).find("\"x\""), std::string::npos);

    // A link at the bad file's name is never written through.
    std::filesystem::remove(Dir.file("orders_bad.txt.bak"));
    // orders_bad.txt is a link to a file that does not exist. The run that writes a bad record
    // fails with exit 2 and does not create the link's target.
    std::filesystem::create_symlink(Dir.file("elsewhere.txt"), Dir.file("orders_bad.txt"));
    EXPECT_EQ(Run(R"([{"id": "y", "name": "a"}])"), 2);
    EXPECT_FALSE(std::filesystem::exists(Dir.file("elsewhere.txt")));
}

} // namespace
} // namespace tarnwick::test
