#include "SshServer.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace tarnwick::test {
namespace {

const std::string kScript = std::string(TARNWICK_TEST_DATA) + "/../../scripts/sshd.sh";

std::string run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    status = pclose(pipe);
    return output;
}

// "export NAME=value" lines of the script's output.
std::map<std::string, std::string> exports(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("export ", 0) != 0)
            continue;
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(7, equals - 7)] = line.substr(equals + 1);
    }
    return values;
}

class SshdEnvironment : public ::testing::Environment {
public:
    const SshServer* Start(std::string& why)
    {
        if (started_)
            return &server_;
        if (!why_.empty()) {
            why = why_;
            return nullptr;
        }
        if (geteuid() != 0 || access("/usr/sbin/sshd", X_OK) != 0) {
            why = why_ = "the SSH tests need root and /usr/sbin/sshd (scripts/sshd.sh)";
            return nullptr;
        }
        char folder[] = "/tmp/tarnwick-sshd-XXXXXX";
        if (!mkdtemp(folder)) {
            why = why_ = "cannot make a folder for sshd";
            return nullptr;
        }
        folder_ = folder;
        int status = 0;
        const std::string output = run("bash '" + kScript + "' start '" + folder_ + "' 2>&1", status);
        auto values = exports(output);
        if (status != 0 || values["TARNWICK_SSH_PORT"].empty()) {
            ADD_FAILURE() << "scripts/sshd.sh start failed:\n" << output;
            why = why_ = "sshd did not start";
            return nullptr;
        }
        server_.host = values["TARNWICK_SSH_HOST"];
        server_.port = std::stoi(values["TARNWICK_SSH_PORT"]);
        server_.user = values["TARNWICK_SSH_USER"];
        server_.password = values["TARNWICK_SSH_PASSWORD"];
        server_.keyFolder = values["TARNWICK_SSH_KEY_FOLDER"];
        server_.fingerprint = values["TARNWICK_SSH_FINGERPRINT"];
        server_.pid = std::stoi(values["TARNWICK_SSH_PID"]);
        std::istringstream key(readFile(values["TARNWICK_SSH_HOST_KEY_FILE"]));
        std::string type, base64;
        key >> type >> base64;
        server_.knownHostsLine = "[" + server_.host + "]:" + std::to_string(server_.port) + " " + type + " " + base64;
        started_ = true;
        return &server_;
    }

    void TearDown() override
    {
        if (folder_.empty())
            return;
        int status = 0;
        run("bash '" + kScript + "' stop '" + folder_ + "' 2>&1", status);
        folder_.clear();
        started_ = false;
    }

private:
    SshServer server_;
    std::string folder_;
    std::string why_;
    bool started_ = false;
};

SshdEnvironment* const environment =
    static_cast<SshdEnvironment*>(::testing::AddGlobalTestEnvironment(new SshdEnvironment));

} // namespace

const SshServer* sshServer(std::string& why) { return environment->Start(why); }

// The processes whose parent is `parent`.
std::vector<int> childrenOf(int parent)
{
    std::vector<int> children;
    if (DIR* dir = opendir("/proc")) {
        while (const dirent* entry = readdir(dir)) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            // The parent id is the fourth field of /proc/<pid>/stat, after "pid (name) state".
            const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields(stat.substr(close + 1));
            std::string state;
            int ppid = 0;
            fields >> state >> ppid;
            if (ppid == parent)
                children.push_back(pid);
        }
        closedir(dir);
    }
    return children;
}

// Waits (up to a second) until the process is stopped or gone: a signal is
// delivered a moment after kill() returns.
void waitStopped(int pid)
{
    for (int i = 0; i < 100; ++i) {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'T')
            return;
        usleep(10000);
    }
}

void killSessions(const SshServer& server)
{
    // Each connection has a privileged monitor (a child of the server) and the
    // user's process under it, which the monitor may be forking just now:
    // once the monitor is really stopped it cannot start a child that would
    // survive it and keep the connection open.
    for (const int monitor : childrenOf(server.pid)) {
        kill(monitor, SIGSTOP);
        waitStopped(monitor);
        for (const int child : childrenOf(monitor))
            kill(child, SIGKILL);
        kill(monitor, SIGKILL);
    }
}

bool sessionsEnded(const SshServer& server)
{
    // A session's processes end a moment after its client has gone.
    for (int i = 0; i < 100; ++i) {
        if (childrenOf(server.pid).empty())
            return true;
        usleep(100000);
    }
    return false;
}

int threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

int openFdCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

bool listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

int freePortBlock(int count)
{
    // Each call hands out ports after the last block; each process starts at its
    // own place, so that test programs run side by side look at different ports.
    // Below the ephemeral range, where the sshd of another test program may be.
    constexpr int first = 20000, last = 32000;
    static int next = first + (getpid() % 24) * 500;
    for (int tries = 0; tries < 20000; ++tries) {
        if (next + count > last)
            next = first;
        const int base = next;
        bool free = true;
        for (int port = base; free && port < base + count; ++port)
            free = !listening(port);
        next = base + count;
        if (free)
            return base;
    }
    return 0;
}

} // namespace tarnwick::test
