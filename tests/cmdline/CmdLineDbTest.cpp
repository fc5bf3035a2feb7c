// A session file run from the command line into a real PostgreSQL table, with
// the real JSON source options, table destination, writer and bad-record file.
#include "../convert/ConvertFixtures.h"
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

class TSchemaSource : public TDBSchemaSource {
public:
    explicit TSchemaSource(TDBObjectFactory& factory) : Factory(factory) {}
    std::string GetDBType() const override { return Factory.GetDBType(); }
    TDBDictionary& GetDictionary() override { return Factory.GetDictionary(); }

private:
    TDBObjectFactory& Factory;
};

// The program's session kinds with their real sides.
class TRealSessionFactory : public TCorvandSessionObjectFactory {
public:
    explicit TRealSessionFactory(TDBObjectFactory& database) : Schema(database) {}
    std::unique_ptr<TConvertItemBase> NewConvertItem() override
    {
        return std::make_unique<TConvertItem>(std::make_unique<TBadFileCreator>());
    }

protected:
    std::unique_ptr<TSourceSetOptionsBase> New1ItemSourceSetOptions(const std::string& type) override
    {
        return std::make_unique<T1ItemSourceSetOptions>(type, std::make_unique<TJsonSourceOptions>());
    }
    std::unique_ptr<TSourceSetOptionsBase> NewNItemSourceSetOptions(const std::string& type,
                                                                    const std::string& setType) override
    {
        return std::make_unique<TNItemSourceSetOptions>(type, setType, std::make_unique<TJsonSourceOptions>(),
                                                        std::make_unique<TFolderChoiceOptions>());
    }
    std::unique_ptr<TDestSetOptionsBase> New1ItemDestSetOptions(const std::string&) override
    {
        return std::make_unique<T1ItemDestSetOptions>(NewTableDestOptions(&Schema));
    }

private:
    TSchemaSource Schema;
};

class CmdLineDbSuite : public ::testing::Test {
protected:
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
        TJsonNodeCache::Clear();
        if (AdminFactory && Admin().GetLogon().IsConnected())
            Admin().GetConnection().Execute("drop table if exists " + Table);
    }

    // Runs a session over `json` and returns the exit code.
    int Run(const std::string& json)
    {
        const std::string data = Dir.write("orders.json", json);
        return RunSession(Dir.write("orders.jif", "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\n"
                                                  "DestType=Table\r\nSourceFile=" + data + "\r\n" + DestKeys()));
    }
    std::string DestKeys() const
    {
        return "DataItem=[]\r\nDestSchema=public\r\nDestTable=" + Table +
               "\r\nLoadType=0\r\nDestFields=id**NULL|name**NULL\r\nErrorsToAllow=50\r\n";
    }
    int RunSession(const std::string& session)
    {
        TDBObjectFactory database("Postgres");
        TRealSessionFactory factory(database);
        TDBLogonCmdLineDatabase dest(database.GetLogon());
        TDBConvertCmdLineProcessor processor;
        processor.SetDestDatabase(&dest);
        processor.SetSessionObjectFactory(&factory);
        std::vector<std::string> args = Logon;
        args.push_back("session=" + session);
        args.push_back("logfile=" + Dir.file("run.log"));
        processor.Execute(args);
        return processor.ExitCode();
    }
    std::vector<std::string> Rows()
    {
        const TResult result = Admin().GetConnection().Execute("select id, coalesce(name, '<null>') from " + Table + " order by id");
        std::vector<std::string> rows;
        for (int r = 0; r < result.RowCount(); ++r)
            rows.push_back(result.Value(r, 0) + " " + result.Value(r, 1));
        return rows;
    }

    std::string Table = "convert_cmdline_" + std::to_string(getpid());
    std::vector<std::string> Logon;
    std::unique_ptr<TDBObjectFactory> AdminFactory;
    TDBObjectFactory& Admin() { return *AdminFactory; }
    TempDir Dir;
};

TEST_F(CmdLineDbSuite, CleanRunLoadsEveryRecordAndExitsWith0)
{
    EXPECT_EQ(Run(R"([{"id": 505874924095815681, "name": "Zoë"}, {"id": 2, "name": null}, {"id": 3}])"), 0);
    // A member the record lacks is NULL, as JSON null is.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2 <null>", "3 <null>", "505874924095815681 Zoë"}));
    const auto lines = LogLines(Dir.file("run.log"));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"Start Convert", "[info]\tSourceOptions.PrepareConvert",
                                        "From File: " + Dir.file("orders.json"),
                                        "To Table: \"public\".\"" + Table + "\"", "3 records    Elapsed: 00:00:00",
                                        "Total Convert Records: 3", "End Convert"}));
}

TEST_F(CmdLineDbSuite, RejectedRecordGoesToTheBadFileAndExitsWith1)
{
    EXPECT_EQ(Run(R"([{"id": 1, "name": "a"}, {"id": "x1", "name": "b"}, {"id": 3, "name": "c"}])"), 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 a", "3 c"}));
    const auto lines = LogLines(Dir.file("run.log"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2 records    Elapsed: 00:00:00.  1 rows can not convert."),
              lines.end());
    EXPECT_NE(readFile(Dir.file("orders_bad.txt")).find("x1"), std::string::npos);
}

TEST_F(CmdLineDbSuite, SetOfThreeFilesWhoseSecondFailsToOpen)
{
    Dir.write("in/a.json", R"([{"id": 1, "name": "a"}, {"id": 2, "name": "a"}])");
    Dir.write("in/b.json", "");
    Dir.write("in/c.json", R"([{"id": 5, "name": "c"}])");
    const std::string session =
        Dir.write("all.jin", "[Load]\r\nConvertType=JsonSetToTable\r\nSourceType=JsonSet\r\nDestType=Table\r\n"
                             "DataFolder=" + Dir.file("in") + "\r\nFilter=*.json\r\nMoveFiles=1\r\nMoveToFolder=" +
                             Dir.file("done") + "\r\n" + DestKeys());
    std::filesystem::create_directory(Dir.file("done"));
    EXPECT_EQ(RunSession(session), 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 a", "2 a", "5 c"}));
    const auto lines = LogLines(Dir.file("run.log"));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
              (std::vector<std::string>{"Total 3 files", "Converted 3 files", "Succeeded 2 files",
                                        "Failed (partly) 1 files", "Failed (partly) files:", Dir.file("in/b.json")}));
    EXPECT_TRUE(std::filesystem::exists(Dir.file("done/a.json")));
    EXPECT_TRUE(std::filesystem::exists(Dir.file("in/b.json")));
    EXPECT_TRUE(std::filesystem::exists(Dir.file("done/c.json")));
}

} // namespace
} // namespace tarnwick::test
