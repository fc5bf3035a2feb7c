#pragma once
// The SQL files opened or saved in the SQL window, kept as a most-recently-used
// list under "Software\Ovelmark\Tarnwick\SqlFileList" of the current user.
// The window only adds names; nothing reads them back.
#include "session/MruList.h"

#include <string>

namespace tarnwick {

class TSqlMruList {
public:
    static constexpr const char* kListName = "SqlFileList";

    // `registryFile` empty means the current user's registry.
    explicit TSqlMruList(std::string registryFile = {}) : List(kListName, std::move(registryFile)) {}

    // Puts the name first, dropping an older entry of it and the oldest beyond
    // the list's length. Throws Exception when the registry cannot be written.
    void Add(const std::string& fileName) { List.Add(fileName); }
    const TMruList& Items() const { return List; }

private:
    TMruList List;
};

} // namespace tarnwick
