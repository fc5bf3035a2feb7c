#pragma once
// A most-recently-used list of file names kept in the registry stand-in under
// "Software\Ovelmark\Tarnwick\<name>", newest first, as values "File1".."FileN".
#include <string>
#include <vector>

namespace tarnwick {

class TMruList {
public:
    static constexpr std::size_t kMaxItems = 9;

    // `registryFile` empty means the current user's registry.
    explicit TMruList(std::string listName, std::string registryFile = {});

    std::string RegistryKey() const;
    std::vector<std::string> Items() const;
    // Moves the name to the top (adding it when new) and drops the oldest beyond
    // kMaxItems. Throws Exception when the registry cannot be written.
    void Add(const std::string& fileName);

private:
    std::string ListName;
    std::string RegistryFile;
};

} // namespace tarnwick
