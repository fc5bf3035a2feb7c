#pragma once
// The per-user registry, stood in for by one INI file,
// $XDG_CONFIG_HOME/Ovelmark/registry.ini: a key path such as
// "Software\Ovelmark\Tarnwick\1To1SessionList" is a section name, a value is a
// key of that section, numbers are decimal text. Key paths and value names are
// compared without regard to case. Every change rewrites the file atomically.
#include <string>
#include <vector>

namespace tarnwick {

class TRegistry {
public:
    // The registry of the current user.
    TRegistry();
    // A registry kept in the given file (tests point it at a temporary folder).
    explicit TRegistry(std::string fileName);

    static std::string DefaultFileName();
    const std::string& FileName() const { return FileName_; }

    // Makes the key current. A missing key is created when `canCreate`, else the
    // call returns false. Leading and trailing "\" are ignored.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey() { CurrentKey_.clear(); }
    const std::string& CurrentPath() const { return CurrentKey_; }

    bool KeyExists(const std::string& key) const;
    // Names of the direct subkeys of the current key, in file order.
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;
    bool ValueExists(const std::string& name) const;

    // A missing value reads as empty text.
    std::string ReadString(const std::string& name) const;
    // A missing value, or one that is not a number, throws
    // Exception("Cannot read registry value \"<name>\"").
    int ReadInteger(const std::string& name) const;
    bool ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

    // Throw Exception when no key is open or the file cannot be written.
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

    bool DeleteValue(const std::string& name);
    // Deletes the key with all its subkeys.
    bool DeleteKey(const std::string& key);

private:
    void requireOpenKey() const;

    std::string FileName_;
    std::string CurrentKey_;
};

} // namespace tarnwick
