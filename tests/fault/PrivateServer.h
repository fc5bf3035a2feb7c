#pragma once
// A PostgreSQL server of the test's own (scripts/pg.sh with a private folder
// and a free port), for tests that stop, refuse or restart the server: the
// shared server of the other tests is never touched.
#include <string>
#include <vector>

namespace tarnwick::test {

class PrivateServer {
public:
    // Starts it; Started() is false (with Problem()) when it could not start.
    PrivateServer();
    // Stops it and removes its folder.
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool Started() const { return started_; }
    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    // The logon arguments of the program for this server.
    std::vector<std::string> LogonArgs() const;

    // Immediate shutdown: every session is cut off, nothing is waited for. The data stays.
    void StopImmediately();
    void Start();
    // The first column of the first row of a query, "" on failure.
    std::string Query(const std::string& sql) const;

private:
    bool Run(const std::string& command);

    std::string dir_;
    int port_ = 0;
    bool started_ = false;
    std::string problem_;
};

} // namespace tarnwick::test
