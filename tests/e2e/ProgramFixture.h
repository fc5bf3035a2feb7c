#pragma once
// The built program run as a person or a scheduled job runs it, and a test
// fixture with a connection of its own to the test server.
#include "../convert/ConvertFixtures.h"
#include "connection/Connection.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::test {

using Rows = std::vector<std::vector<std::string>>;

inline const std::string kRepoRoot = std::string(TARNWICK_TEST_DATA) + "/../..";

inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the program from the repository root (where the example session's
// relative source file name points), with its data and config folders in `dir`.
struct Program {
    TempDir dir;
    std::string out = dir.file("stdout.txt");
    std::string err = dir.file("stderr.txt");
    // Put in front of the program's environment, e.g. "env -u LC_ALL LC_NUMERIC=C".
    std::string environment;

    int Run(const std::vector<std::string>& args)
    {
        std::string command = "cd " + Quoted(kRepoRoot) + " && " + environment + " XDG_DATA_HOME=" + Quoted(dir.file("data")) +
                              " XDG_CONFIG_HOME=" + Quoted(dir.file("config")) + " " + Quoted(TARNWICK_BINARY);
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        command += " > " + Quoted(out) + " 2> " + Quoted(err) + " < /dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

class EndToEndDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        const ServerSettings s = serverSettings();
        Admin.Server = s.host;
        Admin.Port = std::stoi(s.port);
        Admin.Username = s.user;
        Admin.Password = s.password;
        Admin.Database = s.database;
        Admin.Open();
        // The password is left to libpq (PGPASSWORD), so it is on no command line.
        Logon = {"server=" + s.host, "port=" + s.port, "database=" + s.database, "username=" + s.user};
    }
    void TearDown() override
    {
        if (Admin.IsOpen())
            Admin.Execute("drop table if exists " + Table);
    }
    Rows Select(const std::string& sql)
    {
        const TResult result = Admin.Execute(sql);
        Rows rows;
        for (int r = 0; r < result.RowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < result.FieldCount(); ++c)
                rows.back().push_back(result.IsNull(r, c) ? "<NULL>" : result.Value(r, c));
        }
        return rows;
    }
    // A session over the JSON files of the folder "in", appending to the table.
    std::string SetSession(const std::string& destFields)
    {
        return program.dir.write(
            "all.jin", "[Load]\r\nConvertType=JsonSetToTable\r\nSourceType=JsonSet\r\nDestType=Table\r\nDataFolder=" +
                           program.dir.file("in") + "\r\nFilter=*.json\r\nDataItem=[]\r\nDestSchema=public\r\nDestTable=" +
                           Table + "\r\nLoadType=0\r\n" + destFields);
    }
    std::vector<std::string> With(std::vector<std::string> args) const
    {
        args.insert(args.begin(), Logon.begin(), Logon.end());
        return args;
    }

    std::string Table = "e2e_orders_" + std::to_string(getpid());
    std::vector<std::string> Logon;
    TConnection Admin;
    Program program;
};

} // namespace tarnwick::test
