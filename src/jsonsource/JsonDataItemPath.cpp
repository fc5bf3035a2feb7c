/*
 * Turns a data item path into components and proposes a table name from one. ParseDataItemPath
 * trims the path, splits it on "|" and each part on "^": the first piece is the name, later pieces
 * are decimal indexes, except for a part that is exactly a root label. TableNameFromDataItem reads
 * only the last component.
 */
#include "jsonsource/JsonDataItemPath.h"

#include "platform/Exception.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <charconv>

namespace tarnwick {

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Always gives at least one part and keeps empty ones ("a||b" gives "a", "", "b"), so
// pieces.front() needs no check.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// from_chars must take the whole text: "12" gives 12, while "", "1x" and values beyond int range
// throw.
int ParseIndex(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        throw Exception("Invalid index in data item path: " + text);
    return value;
}

} // namespace

std::vector<TDataItemComponent> ParseDataItemPath(const std::string& path) {
    std::vector<TDataItemComponent> components;
    const std::string trimmed = Trim(path);
    if (trimmed.empty())
        return components;
    for (std::string& part : Split(trimmed, '|')) {
        TDataItemComponent component;
        component.Label = part;
        std::vector<std::string> pieces = Split(part, '^');
        component.Name = pieces.front();
        // "{}^0" is not a root label, so its 0 is still parsed as an index.
        if (!component.IsRootLabel())
            for (std::size_t i = 1; i < pieces.size(); ++i)
                component.Indexes.push_back(ParseIndex(pieces[i]));
        components.push_back(std::move(component));
    }
    return components;
}

std::string TableNameFromDataItem(const std::string& path) {
    std::string name = path;
    if (const auto bar = name.rfind('|'); bar != std::string::npos)
        name = name.substr(bar + 1);
    // Singular only for an element component: "orders^0" gives "order", "Categories^0" gives
    // "category", and "items" stays "items".
    if (const auto caret = name.find('^'); caret != std::string::npos) {
        name = name.substr(0, caret);
        if (EndsWithNoCase(name, "ies")) {
            name.resize(name.size() - 3);
            name = LowerAscii(name) + "y";
        } else if (EndsWithNoCase(name, "s")) {
            name.pop_back();
        }
    }
    return name;
}

} // namespace tarnwick
