/*
 * Each call is passed on to the side's logon object: both logons return its result unchanged, and
 * a script runs as a TScript on the logon's connection.
 */
#include "app/CmdLineDatabase.h"

#include "connection/DBLogon.h"
#include "connection/Script.h"

namespace tarnwick {

bool TDBLogonCmdLineDatabase::LogonFromParams(const std::vector<std::string>& params)
{
    return Logon.LogonFromParams(params);
}

bool TDBLogonCmdLineDatabase::LogonFromIniFile(const std::string& fileName, const std::string& section)
{
    return Logon.LogonFromIniFile(fileName, section);
}

void TDBLogonCmdLineDatabase::ExecuteScript(const std::string& script)
{
    TScript run(Logon.Connection());
    run.SQL = script;
    run.Execute();
}

} // namespace tarnwick
