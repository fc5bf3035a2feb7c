#include "PrivateServer.h"

#include "support/LoopbackListener.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tarnwick::test {
namespace {

constexpr const char* kScripts = TARNWICK_TEST_DATA "/../../scripts";

std::string PgBin()
{
    FILE* pipe = popen("ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1", "r");
    char line[512] = {};
    if (pipe) {
        if (!std::fgets(line, sizeof line, pipe))
            line[0] = '\0';
        pclose(pipe);
    }
    std::string bin = line;
    while (!bin.empty() && (bin.back() == '\n' || bin.back() == '\r'))
        bin.pop_back();
    return bin;
}

// Each server its own folder, so that one never starts on another's data.
int NextSerial()
{
    static int serial = 0;
    return ++serial;
}

} // namespace

PrivateServer::PrivateServer()
    : dir_("/tmp/tarnwick-fault-pg-" + std::to_string(getpid()) + "-" + std::to_string(NextSerial())), port_(freeLoopbackPort())
{
    // A folder of this name left by an earlier run that was cut short would
    // start its old server, which may still run on another port.
    Run(std::string("bash ") + kScripts + "/pg.sh stop " + dir_);
    Start();
}

PrivateServer::~PrivateServer()
{
    Run("TARNWICK_PG_PORT=" + std::to_string(port_) + " bash " + kScripts + "/pg.sh stop " + dir_);
}

bool PrivateServer::Run(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status == 0;
}

void PrivateServer::Start()
{
    started_ = Run("TARNWICK_PG_PORT=" + std::to_string(port_) + " bash " + kScripts + "/pg.sh start " + dir_);
    if (!started_) {
        problem_ = "scripts/pg.sh start " + dir_ + " failed on port " + std::to_string(port_);
        return;
    }
    // The script turns synchronous commits off; an immediate shutdown could then
    // lose commits the client saw, and the tests compare the table with the log.
    // A role setting outranks the server's command line.
    Query("alter role tarnwick set synchronous_commit = on");
}

void PrivateServer::StopImmediately()
{
    const std::string owner = geteuid() == 0 ? "runuser -u postgres -- " : "";
    Run(owner + PgBin() + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop");
    started_ = false;
}

std::vector<std::string> PrivateServer::LogonArgs() const
{
    return {"server=127.0.0.1", "port=" + std::to_string(port_), "database=tarnwick", "username=tarnwick",
            "password=tarnwick"};
}

std::string PrivateServer::Query(const std::string& sql) const
{
    const std::string command = "PGPASSWORD=tarnwick " + PgBin() + "/psql -h 127.0.0.1 -p " + std::to_string(port_) +
                                " -U tarnwick -d tarnwick -tAc \"" + sql + "\" 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char line[4096] = {};
    std::string result = std::fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

} // namespace tarnwick::test
