#pragma once
// Everything needed to open one database connection, and its five places: the
// connection, the saved logons (registry stand-in), a logon section of an INI
// file, command-line parameters and the parameter text of a batch file.
// Passwords are plain in memory and encrypted wherever stored; a password the
// cipher cannot keep is refused before anything is written. Files that receive
// a password are made readable by their owner only.
#include <string>
#include <vector>

namespace tarnwick {

class TIniFile;
class TRegistry;

class TLogonOption {
public:
    virtual ~TLogonOption() = default;

    std::string Password;
    bool SavePassword = false;
    bool PasswordEncrypted = false;
    std::string ErrorMessage;
    // The registry file; empty means the current user's (tests point it elsewhere).
    std::string RegistryFileName;

    virtual std::string GetRegistryKey() const = 0;
    virtual bool Check() = 0;
    virtual void LoadFromRegistry(const std::string& name);
    virtual void SaveToRegistry(const std::string& name);
    virtual void LoadFromIniFile(const std::string& fileName, const std::string& section);
    virtual void SaveToIniFile(const std::string& fileName, const std::string& section);
    virtual std::string GetDBTypeName() const = 0;
    virtual void LoadFromParams(const std::vector<std::string>& params) = 0;
    // " name=\"value\"" per parameter; with `maskPassword` the password reads
    // "******" (the only form that may be logged).
    virtual std::string GetCmdLineParams(bool maskPassword = false) const = 0;
    virtual std::string GetDescription() const { return {}; }

    std::string GetLogonKey(const std::string& name) const;
    static std::string EncodeLogonName(const std::string& name);
    static std::string DecodeLogonName(const std::string& text);
    // The saved logons, in registry order, without "LastTime".
    std::vector<std::string> GetLogonNames() const;
    std::string ReadLastLogonName(const std::string& role) const;
    void WriteLastLogonName(const std::string& name, const std::string& role);

protected:
    TRegistry OpenRegistry() const;
    // Fails, naming the field, when a password to be stored holds characters the
    // cipher cannot keep. Called before the first value is written.
    virtual void CheckStorablePasswords() const;
    // Each class reads and writes its own keys after its parent's.
    virtual void LoadKeysFromRegistry(const TRegistry& registry);
    virtual void SaveKeysToRegistry(TRegistry& registry) const;
    virtual void LoadKeysFromIniFile(const TIniFile& ini, const std::string& section);
    virtual void SaveKeysToIniFile(TIniFile& ini, const std::string& section) const;
};

// Creates the file (and its folder) readable by its owner only, or takes the
// group and other bits off an existing one, before a password is written to it.
void RestrictFileToOwner(const std::string& fileName);

} // namespace tarnwick
