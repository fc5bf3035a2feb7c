#include "dbwrite/ColumnAutoMap.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <unordered_map>

namespace tarnwick {
namespace {

std::string Underscored(std::string name)
{
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '.' || c == ':' || c == '\\'; }, '_');
    return name;
}

// The table's columns by exact and by lower-cased name; a column once taken is no candidate.
class TTableColumns {
public:
    explicit TTableColumns(const std::vector<std::string>& table) : Taken(table.size(), false)
    {
        for (std::size_t i = 0; i < table.size(); ++i) {
            Exact.emplace(table[i], static_cast<int>(i));
            Folded[LowerAscii(table[i])].push_back(static_cast<int>(i));
        }
    }

    int TakeExact(const std::string& name)
    {
        const auto it = Exact.find(name);
        return it == Exact.end() ? -1 : Take(it->second);
    }

    // The one free column of the name without regard to case; none when two would fit.
    int TakeFolded(const std::string& name)
    {
        const auto it = Folded.find(LowerAscii(name));
        if (it == Folded.end())
            return -1;
        int found = -1;
        for (const int column : it->second) {
            if (Taken[static_cast<std::size_t>(column)])
                continue;
            if (found >= 0)
                return -1;
            found = column;
        }
        return found < 0 ? -1 : Take(found);
    }

private:
    int Take(int column)
    {
        if (Taken[static_cast<std::size_t>(column)])
            return -1;
        Taken[static_cast<std::size_t>(column)] = true;
        return column;
    }

    std::unordered_map<std::string, int> Exact;
    std::unordered_map<std::string, std::vector<int>> Folded;
    std::vector<bool> Taken;
};

} // namespace

TColumnMatch MatchColumnsByName(const std::vector<std::string>& source, const std::vector<std::string>& table)
{
    TColumnMatch match;
    match.TableColumn.assign(source.size(), -1);
    TTableColumns columns(table);
    std::vector<std::string> names;
    for (const std::string& name : source)
        names.push_back(TrimText(name));
    // Each rule in turn for every source column still without a table column,
    // so that an exact name is never taken by another column's looser match.
    const auto rules = {
        +[](TTableColumns& c, const std::string& n) { return c.TakeExact(n); },
        +[](TTableColumns& c, const std::string& n) { return c.TakeFolded(n); },
        +[](TTableColumns& c, const std::string& n) { return c.TakeExact(Underscored(n)); },
        +[](TTableColumns& c, const std::string& n) { return c.TakeFolded(Underscored(n)); },
    };
    for (const auto rule : rules) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (match.TableColumn[i] < 0)
                match.TableColumn[i] = rule(columns, names[i]);
        }
    }
    match.ByName = std::any_of(match.TableColumn.begin(), match.TableColumn.end(), [](int c) { return c >= 0; });
    if (!match.ByName) {
        for (std::size_t i = 0; i < source.size() && i < table.size(); ++i)
            match.TableColumn[i] = static_cast<int>(i);
    }
    return match;
}

} // namespace tarnwick
