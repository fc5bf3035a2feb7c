#pragma once
// Data item paths name the record container inside a JSON file: components
// separated by "|", a root label "{}" or "[]" first, each component a member
// name optionally followed by "^" and 0-based element indexes ("{}|data^0|items").
#include <string>
#include <vector>

namespace tarnwick {

struct TDataItemComponent {
    // As written, indexes included: what the source page shows.
    std::string Label;
    // The member name; "{}" / "[]" for a root label that only carries indexes.
    std::string Name;
    std::vector<int> Indexes;
    // Exactly "{}" or "[]": selects nothing.
    bool IsRootLabel() const { return Label == "{}" || Label == "[]"; }
    // Name selects a member (it is not a root label).
    bool SelectsMember() const { return Name != "{}" && Name != "[]"; }
};

// Splits a path (trimmed first; the parts are not). Fails with
// "Invalid index in data item path: <text>" for an index that is not a decimal number.
std::vector<TDataItemComponent> ParseDataItemPath(const std::string& path);

// The table name a path proposes: the last component's name, and for an
// element path ("orders^0") its singular: order, category.
std::string TableNameFromDataItem(const std::string& path);

} // namespace tarnwick
