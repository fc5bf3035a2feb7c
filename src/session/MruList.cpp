/*
 * Reads and rewrites a list of at most nine file names under one registry key, newest first. Add
 * rebuilds the whole list from Items before writing it back.
 */
#include "session/MruList.h"

#include "platform/Registry.h"

#include <algorithm>

namespace tarnwick {
namespace {

std::string valueName(std::size_t i) { return "File" + std::to_string(i + 1); }

TRegistry openRegistry(const std::string& file)
{
    return file.empty() ? TRegistry() : TRegistry(file);
}

} // namespace

TMruList::TMruList(std::string listName, std::string registryFile)
    : ListName(std::move(listName)), RegistryFile(std::move(registryFile))
{
}

std::string TMruList::RegistryKey() const { return "Software\\Ovelmark\\Tarnwick\\" + ListName; }

std::vector<std::string> TMruList::Items() const
{
    TRegistry reg = openRegistry(RegistryFile);
    std::vector<std::string> items;
    // A key that cannot be opened gives an empty list.
    if (!reg.OpenKey(RegistryKey(), false))
        return items;
    for (std::size_t i = 0; i < kMaxItems; ++i) {
        std::string name = reg.ReadString(valueName(i));
        // Empty values are skipped, so gaps close up and the next Add renumbers the names from
        // File1.
        if (!name.empty())
            items.push_back(std::move(name));
    }
    return items;
}

void TMruList::Add(const std::string& fileName)
{
    std::vector<std::string> items = Items();
    items.erase(std::remove(items.begin(), items.end(), fileName), items.end());
    items.insert(items.begin(), fileName);
    // Nine names plus a new one make ten, and the tenth, the oldest, is dropped. A name already
    // listed was removed above, so it only moves to the top.
    if (items.size() > kMaxItems)
        items.resize(kMaxItems);

    TRegistry reg = openRegistry(RegistryFile);
    reg.OpenKey(RegistryKey(), true);
    for (std::size_t i = 0; i < items.size(); ++i)
        reg.WriteString(valueName(i), items[i]);
}

} // namespace tarnwick
