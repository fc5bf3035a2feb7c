#pragma once
// The SSH tunnel settings of a logon, kept with it in the saved logons and in a
// logon section of an INI file. The SSH password is encrypted where stored.
#include <string>

namespace tarnwick {

class TIniFile;
class TRegistry;
class TLogonTunnel;

class TSSHConnectionOption {
public:
    std::string SSHHost;
    int SSHPort = 22;
    std::string SSHUserName;
    bool SSHSavePassword = false;
    std::string SSHPassword;
    bool SSHPasswordEncrypted = false;

    void AssignFromTunnel(const TLogonTunnel& tunnel);
    void AssignToTunnel(TLogonTunnel& tunnel) const;
    // The registry calls work on the logon's key, which the caller has opened.
    void LoadFromRegistry(const TRegistry& registry);
    void SaveToRegistry(TRegistry& registry) const;
    void LoadFromIniFile(const TIniFile& ini, const std::string& section);
    void SaveToIniFile(TIniFile& ini, const std::string& section) const;
};

} // namespace tarnwick
