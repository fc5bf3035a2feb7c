#pragma once
// What the command line needs of one database side: the two unattended logons
// and running a SQL script on the side's connection.
#include <string>
#include <vector>

namespace tarnwick {

class TDBLogon;

class TCmdLineDatabase {
public:
    virtual ~TCmdLineDatabase() = default;
    // Both return whether the connection is open; a failure may also raise.
    virtual bool LogonFromParams(const std::vector<std::string>& params) = 0;
    virtual bool LogonFromIniFile(const std::string& fileName, const std::string& section) = 0;
    // Runs a whole script text; the first failing statement raises.
    virtual void ExecuteScript(const std::string& script) = 0;
};

// A side served by the logon procedure of its database object factory.
class TDBLogonCmdLineDatabase : public TCmdLineDatabase {
public:
    explicit TDBLogonCmdLineDatabase(TDBLogon& logon) : Logon(logon) {}   // not owned
    bool LogonFromParams(const std::vector<std::string>& params) override;
    bool LogonFromIniFile(const std::string& fileName, const std::string& section) override;
    void ExecuteScript(const std::string& script) override;

private:
    TDBLogon& Logon;
};

} // namespace tarnwick
