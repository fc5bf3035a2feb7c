#pragma once
// Which table column each source column goes to when a session has no field
// map: the column of the same name, found as the field map page proposes it
// (the exact name, then the one name equal without regard to case, then the
// same two with ".", ":" and "\" in the source name read as "_"). By position
// only when no source column has a table column of its name at all.
#include <string>
#include <vector>

namespace tarnwick {

struct TColumnMatch {
    bool ByName = false;
    // Per source column: the index of its table column, -1 for none. Two
    // source columns never share a table column.
    std::vector<int> TableColumn;
};

TColumnMatch MatchColumnsByName(const std::vector<std::string>& source, const std::vector<std::string>& table);

} // namespace tarnwick
